#pragma once

// Public surface of the mixer controller. The implementation may add private members,
// but the public API below is what the screens and view models are written against.

#include "channel.h"
#include "platform.h"
#include "sound_catalog.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace velkin {

class OndrelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(qint64 themeIndex READ themeIndex NOTIFY changed)

public:
    explicit OndrelController(Platform platform, QObject* parent = nullptr);
    ~OndrelController() override;

    bool ready() const;
    qint64 themeIndex() const;
    // Board order. Shared so that an operation can keep its record across its waits.
    const std::vector<std::shared_ptr<Channel>>& channels() const;
    // Insertion order; may hold ids that name no catalog sound.
    const QStringList& disabledSoundIds() const;

    QCoro::Task<> init();
    // Requests every player's disposal without waiting, and drops all listeners.
    void dispose();

    QCoro::Task<> addChannel(QString soundId);
    QCoro::Task<> removeChannel(QString channelId);
    QCoro::Task<> changeChannelSound(QString channelId, QString soundId);
    QCoro::Task<> setChannelVolume(QString channelId, double volume);
    QCoro::Task<> cycleTheme();
    QCoro::Task<> setSoundEnabled(QString soundId, bool enabled);

    bool isSoundEnabled(const QString& soundId) const;
    std::vector<const SoundPreset*> presetsForPicker(const QString& query) const;

signals:
    // The change notification; listeners connect to it.
    void changed();
};

} // namespace velkin
