#include "controller/ondrel_controller.h"

#include "catalog/catalog_query.h"
#include "controller/saved_settings.h"
#include "controller/sleep_timer.h"
#include "controller/store_trouble_text.h"
#include "controller/stored_value.h"
#include "platform/failure.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

namespace velkin {

namespace {

constexpr double newChannelVolume = 0.35;
constexpr const char* seededSoundIds[] = {"wind", "ocean",  "rain", "thunder",
                                          "fire", "forest", "birds"};

QString freshChannelId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString assetPathFor(const QString& soundId) {
    const SoundPreset& preset = SoundPreset::byId(soundId.toStdString());
    return QString::fromStdString(preset.assetPath());
}

// Waits for both, so that neither is still running when this ends, then rethrows the
// first failure.
QCoro::Task<> awaitBoth(QCoro::Task<> first, QCoro::Task<> second) {
    std::exception_ptr failure;
    try {
        co_await std::move(first);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(second);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Waits for every one, then rethrows the first failure.
QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks) {
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

double clampVolume(double volume) {
    if (std::isnan(volume) || volume <= 0.0) {
        return 0.0;
    }
    return std::min(volume, 1.0);
}

OndrelController::OndrelController(Platform platform, QObject* parent)
    : QObject(parent), _platform(platform),
      _sleepTimer(std::make_unique<SleepTimer>(*this, platform)) {}

OndrelController::~OndrelController() = default;

bool OndrelController::ready() const {
    return _ready;
}
qint64 OndrelController::themeIndex() const {
    return _themeIndex;
}
const std::vector<std::shared_ptr<Channel>>& OndrelController::channels() const {
    return _channels;
}
const QStringList& OndrelController::disabledSoundIds() const {
    return _disabledSoundIds;
}
bool OndrelController::paused() const {
    return _paused;
}

std::vector<std::shared_ptr<Channel>> OndrelController::audibleChannels() const {
    // Asked at every change notification, so it stays linear on boards of thousands.
    QSet<QString> withPlayer;
    withPlayer.reserve(static_cast<qsizetype>(_players.size()));
    for (const auto& [channelId, player] : _players) {
        withPlayer.insert(channelId);
    }
    std::vector<std::shared_ptr<Channel>> audible;
    for (const auto& channel : _channels) {
        if (channel->volume > audibleThreshold && withPlayer.contains(channel->id)) {
            audible.push_back(channel);
        }
    }
    return audible;
}

QCoro::Task<> OndrelController::init() {
    AudioSession* session = co_await _platform.sessions.obtainSession();
    co_await session->configureForMusicPlayback();
    co_await _restoreSettings();
    // Before any player plays, so that the first sound is already at the saved level.
    _platform.mix.setMasterVolume(_masterVolume);
    _platform.mix.setVariation(_variesSounds);
    // A copy: the list is not changed while init runs, but the loop must not depend on it.
    const auto channels = _channels;
    for (const auto& channel : channels) {
        co_await _attachPlayer(channel);
    }
    _ready = true;
    emit changed();
}

QString OndrelController::saveProblem() const {
    return _store ? storeTroubleText(_store->trouble()) : QString();
}

QCoro::Task<> OndrelController::_restoreSettings() {
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    _store = store;
    store->watchTrouble([self = QPointer(this)] {
        if (self) {
            emit self->saveProblemChanged();
        }
    });
    const auto themeIndex =
        readOrReport(themeIndexKey, [&] { return store->readInt(themeIndexKey); });
    _themeIndex = themeIndex.value_or(0);
    _restoreDisabledSoundIds(*store);
    _restoreChannels(*store);
    _restoreListening(*store);
    _restoreMixes(*store);
    _sleepTimer->restore(*store);
}

void OndrelController::_restoreDisabledSoundIds(const PreferencesStore& store) {
    const auto text =
        readOrReport(disabledSoundIdsKey, [&] { return store.readText(disabledSoundIdsKey); });
    if (!text || text->isEmpty()) {
        return;
    }
    try {
        decodeSoundIdList(*text, _disabledSoundIds);
    } catch (...) {
        // An unusable list is ignored; whatever was read before the fault stays.
    }
}

void OndrelController::_restoreChannels(const PreferencesStore& store) {
    const auto text = readOrReport(channelsKey, [&] { return store.readText(channelsKey); });
    if (!text || text->isEmpty()) {
        _seedDefaults();
        return;
    }
    try {
        _channels = decodeChannelList(*text);
    } catch (...) {
        _seedDefaults();
    }
}

void OndrelController::_seedDefaults() {
    _channels.clear();
    for (const char* soundId : seededSoundIds) {
        _channels.push_back(std::make_shared<Channel>(
            Channel{freshChannelId(), QString::fromLatin1(soundId), 0.0}));
    }
}

QCoro::Task<> OndrelController::_attachPlayer(std::shared_ptr<Channel> channel) {
    const QString assetPath = assetPathFor(channel->soundId);
    PlayerPtr player = _platform.players.createPlayer();
    co_await player->setLoopModeOne();
    co_await player->setSource(assetPath);
    co_await player->setVolume(clampVolume(channel->volume));
    co_await _playOrPause(player, channel->volume);
    _registerPlayer(channel->id, std::move(player));
}

void OndrelController::_registerPlayer(const QString& channelId, PlayerPtr player) {
    if (_channelPosition(channelId) == _channels.end()) {
        // The channel was removed while its player was being set up; a player without a
        // channel would play on with no way to reach it.
        startReported("disposing the player of a removed channel", player->dispose());
        return;
    }
    const auto entry = _playerEntry(channelId);
    if (entry == _players.end()) {
        _players.emplace_back(channelId, std::move(player));
        return;
    }
    // Two restored channels share an id: the later player takes the id, the earlier one
    // is released rather than left playing unreachable.
    startReported("disposing a replaced player", entry->second->dispose());
    entry->second = std::move(player);
}

QCoro::Task<> OndrelController::_disposePlayer(QString channelId) {
    const auto entry = _playerEntry(channelId);
    if (entry == _players.end()) {
        co_return;
    }
    PlayerPtr player = std::move(entry->second);
    _players.erase(entry);
    co_await player->dispose();
}

QCoro::Task<> OndrelController::_persist() {
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    // Both are handed over before either is waited for: the store shows a write at once and
    // completes writes in the order they were made, so the index still lands first, and
    // nothing that happens during the first wait can keep the board from the store.
    QCoro::Task<> themeWrite = store->writeInt(themeIndexKey, _themeIndex);
    QCoro::Task<> boardWrite = store->writeText(channelsKey, encodeChannelList(_channels));
    co_await awaitBoth(std::move(themeWrite), std::move(boardWrite));
}

// While the board is paused every request is a pause. A pause or resume of the whole board
// made while this request is on its way may be overtaken by it, so the request is then made
// again for the board as it is now.
QCoro::Task<> OndrelController::_playOrPause(PlayerPtr player, double volume) {
    for (;;) {
        const quint64 seen = _pauseChanges;
        if (volume > audibleThreshold && !_paused) {
            co_await player->play();
        } else {
            co_await player->pause();
        }
        if (seen == _pauseChanges) {
            co_return;
        }
    }
}

void OndrelController::dispose() {
    _sleepTimer->dispose();
    for (auto& [channelId, player] : _players) {
        startReported("disposing a player", player->dispose());
    }
    _players.clear();
    disconnect(this, &OndrelController::changed, nullptr, nullptr);
    disconnect(this, &OndrelController::pausedChanged, nullptr, nullptr);
    disconnect(this, &OndrelController::listeningChanged, nullptr, nullptr);
    disconnect(this, &OndrelController::mixesChanged, nullptr, nullptr);
}

OndrelController::Channels::iterator OndrelController::_channelPosition(const QString& channelId) {
    return std::find_if(_channels.begin(), _channels.end(),
                        [&](const auto& c) { return c->id == channelId; });
}

OndrelController::Players::iterator OndrelController::_playerEntry(const QString& channelId) {
    return std::find_if(_players.begin(), _players.end(),
                        [&](const auto& e) { return e.first == channelId; });
}

std::shared_ptr<Channel> OndrelController::_findChannel(const QString& channelId) {
    const auto found = _channelPosition(channelId);
    if (found == _channels.end()) {
        throw std::out_of_range("no such element: no channel has the id " +
                                channelId.toStdString());
    }
    return *found;
}

OndrelController::PlayerPtr OndrelController::_playerFor(const QString& channelId) {
    const auto entry = _playerEntry(channelId);
    return entry == _players.end() ? nullptr : entry->second;
}

QCoro::Task<> OndrelController::addChannel(QString soundId) {
    _resumeBeforePlaying(newChannelVolume);
    auto channel = std::make_shared<Channel>(Channel{freshChannelId(), soundId, newChannelVolume});
    _channels.push_back(channel);
    co_await _attachPlayer(channel);
    emit changed();
    co_await _persist();
}

QCoro::Task<> OndrelController::removeChannel(QString channelId) {
    if (_channels.size() <= 1) {
        co_return;
    }
    const auto found = _channelPosition(channelId);
    if (found == _channels.end()) {
        co_return;
    }
    _channels.erase(found);
    co_await _disposePlayer(channelId);
    emit changed();
    co_await _persist();
}

QCoro::Task<> OndrelController::changeChannelSound(QString channelId, QString soundId) {
    const auto channel = _findChannel(channelId);
    if (channel->soundId == soundId) {
        co_return;
    }
    channel->soundId = soundId;
    const PlayerPtr player = _playerFor(channelId);
    if (!player) {
        co_return;
    }
    // The old sound must not come back for the time the new one takes to load. A pause or
    // resume while it loads overrules this change's resume.
    const bool resumes = _paused && channel->volume > audibleThreshold;
    const quint64 pauseChanges = _pauseChanges;
    co_await player->setSource(assetPathFor(soundId));
    if (resumes && pauseChanges == _pauseChanges) {
        _resumeBeforePlaying(channel->volume);
    }
    co_await player->setVolume(clampVolume(channel->volume));
    co_await _playOrPause(player, channel->volume);
    emit changed();
    co_await _persist();
}

QCoro::Task<> OndrelController::setChannelVolume(QString channelId, double volume) {
    const double clamped = clampVolume(volume);
    const auto channel = _findChannel(channelId);
    channel->volume = clamped;
    const PlayerPtr player = _playerFor(channelId);
    if (!player) {
        co_return;
    }
    _resumeBeforePlaying(clamped);
    co_await player->setVolume(clamped);
    co_await _playOrPause(player, clamped);
    emit changed();
    co_await _persist();
}

QCoro::Task<> OndrelController::loadMix(QString name) {
    const SavedMix* mix = findMix(name);
    if (mix == nullptr) {
        throw std::out_of_range("no such element: no mix is named " + name.toStdString());
    }
    Channels fresh;
    double loudest = 0.0;
    for (const MixChannel& channel : mix->channels) {
        fresh.push_back(std::make_shared<Channel>(
            Channel{freshChannelId(), channel.soundId, clampVolume(channel.volume)}));
        loudest = std::max(loudest, fresh.back()->volume);
    }
    // The board is never without channels: the new ones take the old ones' place at once.
    const Channels old = std::exchange(_channels, fresh);
    std::vector<QCoro::Task<>> disposals;
    for (const auto& channel : old) {
        disposals.push_back(_disposePlayer(channel->id));
    }
    // After the old players have left the map, so that resuming the board plays none of them.
    _resumeBeforePlaying(loudest);
    // A channel whose player cannot be set up stays without one, as when it is added; the
    // others still get theirs, and the board as loaded is announced and saved.
    std::exception_ptr failure;
    try {
        co_await awaitAll(std::move(disposals));
    } catch (...) {
        failure = std::current_exception();
    }
    for (const auto& channel : fresh) {
        try {
            co_await _attachPlayer(channel);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    emit changed();
    co_await _persist();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> OndrelController::cycleTheme() {
    _themeIndex = nextThemeIndex(_themeIndex);
    emit changed();
    co_await _persist();
}

QCoro::Task<> OndrelController::setSoundEnabled(QString soundId, bool enabled) {
    if (enabled) {
        _disabledSoundIds.removeAll(soundId);
    } else if (!_disabledSoundIds.contains(soundId)) {
        _disabledSoundIds.append(soundId);
    }
    emit changed();
    PreferencesStore* store = co_await _platform.stores.obtainStore();
    co_await store->writeText(disabledSoundIdsKey, encodeSoundIdList(_disabledSoundIds));
}

QCoro::Task<> OndrelController::pauseAll() {
    if (_paused) {
        co_return;
    }
    _setPaused(true);
    co_await _applyPausedState();
}

QCoro::Task<> OndrelController::resumeAll() {
    if (!_paused) {
        co_return;
    }
    _setPaused(false);
    co_await _applyPausedState();
}

QCoro::Task<> OndrelController::togglePause() {
    return _paused ? resumeAll() : pauseAll();
}

void OndrelController::_setPaused(bool paused) {
    _paused = paused;
    ++_pauseChanges;
    emit pausedChanged();
}

// Decided when the operation is asked for, before its first wait: an operation asked
// before a pause keeps to it, one asked during the pause ends it. (A sound change decides
// then, and resumes once its new sound is loaded.)
void OndrelController::_resumeBeforePlaying(double volume) {
    if (_paused && volume > audibleThreshold) {
        startReported("resuming the board", resumeAll());
    }
}

// Pausing reaches every player, resuming the audible channels' ones. The requests go out
// together, so one slow player holds back no other; the first failure passes on once all
// have finished.
QCoro::Task<> OndrelController::_applyPausedState() {
    // A player belongs to the first channel with its id.
    QHash<QString, double> volumes;
    volumes.reserve(static_cast<qsizetype>(_channels.size()));
    for (auto channel = _channels.rbegin(); channel != _channels.rend(); ++channel) {
        volumes.insert((*channel)->id, (*channel)->volume);
    }
    std::vector<QCoro::Task<>> requests;
    const Players players = _players;
    for (const auto& [channelId, player] : players) {
        const double volume = volumes.value(channelId, 0.0);
        if (_paused || volume > audibleThreshold) {
            requests.push_back(_playOrPause(player, volume));
        }
    }
    co_await awaitAll(std::move(requests));
}

bool OndrelController::isSoundEnabled(const QString& soundId) const {
    return !_disabledSoundIds.contains(soundId);
}

std::vector<const SoundPreset*> OndrelController::presetsForPicker(const QString& query) const {
    const QString folded = foldedQuery(query);
    std::vector<const SoundPreset*> presets;
    for (const SoundPreset& preset : soundCatalog) {
        if (!isSoundEnabled(toQString(preset.id))) {
            continue;
        }
        if (pickerMatches(preset, folded)) {
            presets.push_back(&preset);
        }
    }
    return presets;
}

} // namespace velkin
