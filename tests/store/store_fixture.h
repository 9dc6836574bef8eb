#pragma once

#include "platform/wait_for_task.h"
#include "qstring_printer.h"
#include "store/file_preferences_store.h"
#include "store/preferences_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velkin::testing_support {

// A fresh config folder per test; the store's folder inside it does not exist yet.
struct StoreFolder {
    QTemporaryDir root;
    QString folder = root.path() + QStringLiteral("/velkin-mixer");
    QString path = folder + QStringLiteral("/preferences.json");

    NativePath nativePath() const { return QFile::encodeName(path); }

    std::unique_ptr<FilePreferencesStore> open(StoreOptions options = {}) {
        return std::make_unique<FilePreferencesStore>(nativePath(), std::move(options));
    }

    void put(const QByteArray& content) {
        QDir().mkpath(folder);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray content() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every entry of the store's folder, files or not.
    QStringList neighbours() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                      QDir::NoDotAndDotDot);
    }
};

} // namespace velkin::testing_support
