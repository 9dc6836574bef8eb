#pragma once

#include "file_preferences_store.h"
#include "preferences_file.h"
#include "qstring_printer.h"
#include "wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velkin::testing_support {

// A fresh config folder per test; the store's folder inside it does not exist yet.
struct StoreFolder {
    QTemporaryDir root;
    QString path = root.path() + QStringLiteral("/velkin-mixer/preferences.json");

    std::unique_ptr<FilePreferencesStore> open(PreferencesWriter::Save save = nullptr) {
        return std::make_unique<FilePreferencesStore>(path, loadPreferencesFile(path),
                                                      std::move(save));
    }

    void put(const QByteArray& content) {
        QDir().mkpath(root.path() + QStringLiteral("/velkin-mixer"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray content() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList neighbours() const {
        return QDir(root.path() + QStringLiteral("/velkin-mixer")).entryList(QDir::Files);
    }
};

} // namespace velkin::testing_support
