#pragma once

// Public surface of the mixer controller. The implementation may add private members,
// but the public API below is what the screens and view models are written against.

#include "catalog/sound_catalog.h"
#include "controller/channel.h"
#include "controller/saved_mixes.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velkin {

class SleepTimer;

class OndrelController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(qint64 themeIndex READ themeIndex NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(double masterVolume READ masterVolume NOTIFY listeningChanged)
    Q_PROPERTY(bool keepsPlaying READ keepsPlaying NOTIFY listeningChanged)
    Q_PROPERTY(bool variesSounds READ variesSounds NOTIFY listeningChanged)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

  public:
    explicit OndrelController(Platform platform, QObject* parent = nullptr);
    ~OndrelController() override;

    bool ready() const;
    qint64 themeIndex() const;
    // Board order. Shared so that an operation can keep its record across its waits.
    const std::vector<std::shared_ptr<Channel>>& channels() const;
    // Insertion order; may hold ids that name no catalog sound.
    const QStringList& disabledSoundIds() const;
    // The whole board silenced by pauseAll. Belongs to this run only: never saved.
    bool paused() const;
    // The channels that sound whenever the board is not paused: above the audible threshold
    // and with a player, in board order.
    std::vector<std::shared_ptr<Channel>> audibleChannels() const;
    // Why changes may not be kept, as the window shows it ("Changes can't be saved: the disk
    // is full"); empty while every change is saved or on its way. Not a failure of any one
    // operation: it lasts until a save succeeds.
    QString saveProblem() const;

    QCoro::Task<> init();
    // Requests every player's disposal without waiting, and drops all listeners.
    void dispose();

    QCoro::Task<> addChannel(QString soundId);
    QCoro::Task<> removeChannel(QString channelId);
    QCoro::Task<> changeChannelSound(QString channelId, QString soundId);
    QCoro::Task<> setChannelVolume(QString channelId, double volume);
    QCoro::Task<> cycleTheme();
    QCoro::Task<> setSoundEnabled(QString soundId, bool enabled);

    // Pausing fades every player out and leaves the channels, the board and the saved texts
    // as they are; resuming plays every audible channel again. While the board is paused,
    // an operation that would start a player resumes the whole board first (a sound change
    // once its new sound is loaded). Each does nothing when the board already is that way.
    QCoro::Task<> pauseAll();
    QCoro::Task<> resumeAll();
    QCoro::Task<> togglePause();

    bool isSoundEnabled(const QString& soundId) const;
    std::vector<const SoundPreset*> presetsForPicker(const QString& query) const;

    // How the whole board is heard. Each change is announced, then saved under its own key;
    // none changes a channel or the board's saved text.
    // The level of the whole mix, 0..1, over every channel and before the limiter.
    double masterVolume() const;
    QCoro::Task<> setMasterVolume(double volume);
    // Whether closing the window leaves the mix playing, the window hidden.
    bool keepsPlaying() const;
    QCoro::Task<> setKeepPlaying(bool keep);
    // Whether the loops vary so that they never repeat; playing channels follow at once.
    bool variesSounds() const;
    QCoro::Task<> setVarySounds(bool vary);

    // The saved mixes, in the order they were first saved. Each change is announced with
    // mixesChanged, then saved; none changes the board.
    const std::vector<SavedMix>& mixes() const;
    const SavedMix* findMix(const QString& name) const;
    // What the board would be saved as: every channel's sound and volume, in board order.
    SavedMix currentMix(const QString& name) const;
    // A name for the current board: its audible sounds, each once ("Rain · Fire crackle").
    QString proposedMixName() const;
    // Saves the board under the trimmed name, in the place of a mix of that name if there is
    // one; fails for an empty name or a board without channels.
    QCoro::Task<> saveMix(QString name);
    // Fails when no mix has `name`, or another mix has `newName` already.
    QCoro::Task<> renameMix(QString name, QString newName);
    // Remembers the mix, so that undoDeleteMix can put it back where it was.
    QCoro::Task<> deleteMix(QString name);
    // Puts back the mix deleted last, unless a mix of its name has been saved since.
    QCoro::Task<> undoDeleteMix();
    bool canUndoDeleteMix() const;
    // The board becomes the mix: the old channels' players are disposed, one new channel (a
    // fresh id) per channel of the mix gets its player, one after the other, then one change
    // notification and one save of the board. Volumes are clamped to 0..1. Like every
    // operation that starts a player, it resumes a paused board when something is audible.
    // Fails when no mix has the name.
    QCoro::Task<> loadMix(QString name);

    SleepTimer& sleepTimer();

  signals:
    // The change notification; listeners connect to it.
    void changed();
    // The paused state changed; the board itself did not.
    void pausedChanged();
    // The master volume, keep-playing or variation changed.
    void listeningChanged();
    void mixesChanged();
    void saveProblemChanged();

  private:
    using PlayerPtr = std::shared_ptr<AudioPlayer>;
    using Channels = std::vector<std::shared_ptr<Channel>>;
    // Insertion order is registration order; a handful of channels, so a vector serves.
    using Players = std::vector<std::pair<QString, PlayerPtr>>;

    void _seedDefaults();
    QCoro::Task<> _attachPlayer(std::shared_ptr<Channel> channel);
    QCoro::Task<> _disposePlayer(QString channelId);
    QCoro::Task<> _persist();

    QCoro::Task<> _restoreSettings();
    void _restoreDisabledSoundIds(const PreferencesStore& store);
    void _restoreChannels(const PreferencesStore& store);
    Channels::iterator _channelPosition(const QString& channelId);
    Players::iterator _playerEntry(const QString& channelId);
    // Throws the lookup's "no such element" failure when no channel has the id.
    std::shared_ptr<Channel> _findChannel(const QString& channelId);
    PlayerPtr _playerFor(const QString& channelId);
    void _registerPlayer(const QString& channelId, PlayerPtr player);
    QCoro::Task<> _playOrPause(PlayerPtr player, double volume);
    void _setPaused(bool paused);
    void _resumeBeforePlaying(double volume);
    QCoro::Task<> _applyPausedState();

    void _restoreListening(const PreferencesStore& store);
    void _restoreMixes(const PreferencesStore& store);
    QCoro::Task<> _persistMixes();
    std::vector<SavedMix>::iterator _mixPosition(const QString& name);

    Platform _platform;
    // Once init has obtained it.
    PreferencesStore* _store = nullptr;
    Players _players;
    Channels _channels;
    qint64 _themeIndex = 0;
    bool _ready = false;
    QStringList _disabledSoundIds;
    bool _paused = false;
    // Counts pauses and resumes, so that a player request can tell one overtook it.
    quint64 _pauseChanges = 0;
    double _masterVolume = 1.0;
    bool _keepsPlaying = false;
    bool _variesSounds = true;
    std::vector<SavedMix> _mixes;
    // The mix deleted last and where it was, for undoDeleteMix.
    std::optional<std::pair<SavedMix, std::size_t>> _deletedMix;
    std::unique_ptr<SleepTimer> _sleepTimer;
};

// A player plays only while its channel's volume is strictly above this.
inline constexpr double audibleThreshold = 0.001;

// The gain a player receives: the volume clamped to 0.0..1.0. NaN gives 0.0, and so does
// negative zero, so that the stored value is always an ordinary 0.0..1.0.
double clampVolume(double volume);

} // namespace velkin
