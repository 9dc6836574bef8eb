#pragma once

#include "controller/json_text.h"
#include "controller/ondrel_controller.h"
#include "controller/saved_settings.h"
#include "fake_platform.h"
#include "platform/wait_for_task.h"
#include "qstring_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <gtest/gtest.h>

namespace velkin::testing_support {

// A controller on fakes that counts its change notifications and its pause notifications.
struct Board {
    explicit Board(StoredValues saved = {}) : fake(std::move(saved)), controller(fake.platform()) {
        QObject::connect(&controller, &OndrelController::changed, [this] { ++notifications; });
        QObject::connect(&controller, &OndrelController::pausedChanged,
                         [this] { ++pauseNotifications; });
    }

    // init, then a clean log and count, so a test sees only what it did itself.
    void start() {
        waitForTask(controller.init());
        fake.steps.clearLog();
        notifications = 0;
        pauseNotifications = 0;
    }

    Channel& channel(std::size_t position) { return *controller.channels().at(position); }
    QString id(std::size_t position) { return channel(position).id; }
    FakeAudioPlayer& player(int n) { return fake.players.player(n); }
    QStringList storeWrites() { return fake.steps.calls(QStringLiteral("store.write")); }

    // The last channel list the store has saved, decoded.
    QJsonArray savedBoard() {
        const auto text = fake.store().savedText(channelsKey);
        return text ? QJsonDocument::fromJson(text->toUtf8()).array() : QJsonArray();
    }

    FakePlatform fake;
    OndrelController controller;
    int notifications = 0;
    int pauseNotifications = 0;
};

// A saved board of `count` channels "c1".."cN" on the given sound and volume.
inline StoredValues savedBoard(int count, const QString& soundId = QStringLiteral("rain"),
                               double volume = 0.5) {
    QString text = QStringLiteral("[");
    for (int i = 1; i <= count; ++i) {
        if (i > 1) {
            text += ',';
        }
        text += QStringLiteral(R"({"id":"c%1","soundId":"%2","volume":%3})")
                    .arg(i)
                    .arg(soundId, jsonNumberText(volume));
    }
    return {{channelsKey, text + ']'}};
}

} // namespace velkin::testing_support
