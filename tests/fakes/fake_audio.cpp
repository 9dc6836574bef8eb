/*
 * Stands in for audio playback without making a sound: calls become entries in a FakeSteps log,
 * and the state a test can query changes once the matching step is through. Players, factory and
 * session write to the log they were given, so with one shared log a test sees their calls in a
 * single order.
 */
#include "fake_audio.h"

#include <stdexcept>
#include <utility>

namespace velkin {

FakeAudioPlayer::FakeAudioPlayer(FakeSteps& steps, QString name)
    : _steps(steps), _name(std::move(name)) {}

bool FakeAudioPlayer::_ignored(const QString& call) {
    if (!_disposed)
        return false;
    _steps.record(_name + '.' + call + QStringLiteral(" ignored"));
    return true;
}

// The arguments are taken by value because the coroutine may be suspended in the step long after
// the caller's strings are gone. If the step throws, effect is not reached and the state stays as
// it was.
QCoro::Task<> FakeAudioPlayer::_perform(QString call, std::function<void()> effect) {
    if (_ignored(call))
        co_return;
    co_await _steps.step(_name + '.' + call);
    effect();
}

QCoro::Task<> FakeAudioPlayer::setLoopModeOne() {
    return _perform(QStringLiteral("setLoopModeOne()"), [this] { _loopsOne = true; });
}

QCoro::Task<> FakeAudioPlayer::setSource(QString assetPath) {
    return _perform(QStringLiteral("setSource(%1)").arg(assetPath),
                    [this, assetPath] { _source = assetPath; });
}

QCoro::Task<> FakeAudioPlayer::setVolume(double gain) {
    return _perform(QStringLiteral("setVolume(%1)").arg(stepNumber(gain)),
                    [this, gain] { _volume = gain; });
}

QCoro::Task<> FakeAudioPlayer::play() {
    return _perform(QStringLiteral("play()"), [this] { _playing = true; });
}

QCoro::Task<> FakeAudioPlayer::pause() {
    return _perform(QStringLiteral("pause()"), [this] { _playing = false; });
}

QCoro::Task<> FakeAudioPlayer::dispose() {
    // Does not go through _perform(), which would change the state after the step and not before
    // it. A second dispose() is ignored like other late calls.
    const QString call = QStringLiteral("dispose()");
    if (_ignored(call))
        co_return;
    // Released from the moment it is asked for: later calls are ignored even while the
    // disposal itself is held open.
    _disposed = true;
    _playing = false;
    co_await _steps.step(_name + '.' + call);
}

std::shared_ptr<AudioPlayer> FakeAudioPlayerFactory::createPlayer() {
    // The number is used up before the creation is logged, so a creation that throws leaves a gap:
    // if p2 fails, the next player is p3 and sits second in _created. This is why player()
    // searches by name.
    const QString name = QStringLiteral("p%1").arg(++_made);
    _steps.immediate(name + QStringLiteral(".create()"));
    auto player = std::make_shared<FakeAudioPlayer>(_steps, name);
    _created.push_back(player);
    return player;
}

FakeAudioPlayer& FakeAudioPlayerFactory::player(int n) const {
    const QString name = QStringLiteral("p%1").arg(n);
    for (const auto& player : _created) {
        if (player->name() == name)
            return *player;
    }
    throw std::out_of_range("no fake player " + name.toStdString());
}

QCoro::Task<> FakeAudioSession::configureForMusicPlayback() {
    co_await _steps.step(QStringLiteral("session.configureForMusicPlayback()"));
    ++_configurations;
}

QCoro::Task<AudioSession*> FakeAudioSessionProvider::obtainSession() {
    co_await _steps.step(QStringLiteral("session.obtain()"));
    co_return &_session;
}

} // namespace velkin
