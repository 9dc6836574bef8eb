/*
 * Plays no sound: each call becomes a line in the shared step log, and the player's flags change
 * once that step completes. Most player calls go through perform(), which stops early for a
 * disposed player, waits on the step and then applies the effect. Creating a player is
 * synchronous, so it uses the immediate form of a step, which can fail but not be held.
 */
#include "fake_audio.h"

#include <stdexcept>
#include <utility>

namespace velkin {

FakeAudioPlayer::FakeAudioPlayer(FakeSteps& steps, QString name)
    : steps_(steps), name_(std::move(name)) {}

bool FakeAudioPlayer::ignored(const QString& call) {
    if (!disposed_) {
        return false;
    }
    steps_.record(name_ + '.' + call + QStringLiteral(" ignored"));
    return true;
}

// The text and the effect are taken by value so that they live in the coroutine while the step is
// held, after the calling method has returned. A failing step throws out of the await, so the
// effect is skipped.
QCoro::Task<> FakeAudioPlayer::perform(QString call, std::function<void()> effect) {
    if (ignored(call)) {
        co_return;
    }
    co_await steps_.step(name_ + '.' + call);
    effect();
}

QCoro::Task<> FakeAudioPlayer::setLoopModeOne() {
    return perform(QStringLiteral("setLoopModeOne()"), [this] { loopsOne_ = true; });
}

QCoro::Task<> FakeAudioPlayer::setSource(QString assetPath) {
    return perform(QStringLiteral("setSource(%1)").arg(assetPath),
                   [this, assetPath] { source_ = assetPath; });
}

QCoro::Task<> FakeAudioPlayer::setVolume(double gain) {
    return perform(QStringLiteral("setVolume(%1)").arg(stepNumber(gain)),
                   [this, gain] { volume_ = gain; });
}

QCoro::Task<> FakeAudioPlayer::play() {
    return perform(QStringLiteral("play()"), [this] { playing_ = true; });
}

QCoro::Task<> FakeAudioPlayer::pause() {
    return perform(QStringLiteral("pause()"), [this] { playing_ = false; });
}

QCoro::Task<> FakeAudioPlayer::dispose() {
    const QString call = QStringLiteral("dispose()");
    if (ignored(call)) {
        co_return;
    }
    // Released from the moment it is asked for: later calls are ignored even while the
    // disposal itself is held open.
    disposed_ = true;
    // Cleared before the await, so a held or failing disposal still leaves the player silent.
    playing_ = false;
    co_await steps_.step(name_ + '.' + call);
}

std::shared_ptr<AudioPlayer> FakeAudioPlayerFactory::createPlayer() {
    // The number is used up even if the next line throws. If creating p1 fails, the next player is
    // p2 and sits at index 0 of created_, which is why player() searches by name instead of by
    // index.
    const QString name = QStringLiteral("p%1").arg(++made_);
    steps_.immediate(name + QStringLiteral(".create()"));
    auto player = std::make_shared<FakeAudioPlayer>(steps_, name);
    created_.push_back(player);
    return player;
}

FakeAudioPlayer& FakeAudioPlayerFactory::player(int n) const {
    const QString name = QStringLiteral("p%1").arg(n);
    for (const auto& player : created_) {
        if (player->name() == name) {
            return *player;
        }
    }
    throw std::out_of_range("no fake player " + name.toStdString());
}

QCoro::Task<> FakeAudioSession::configureForMusicPlayback() {
    co_await steps_.step(QStringLiteral("session.configureForMusicPlayback()"));
    ++configurations_;
}

QCoro::Task<AudioSession*> FakeAudioSessionProvider::obtainSession() {
    co_await steps_.step(QStringLiteral("session.obtain()"));
    co_return &session_;
}

} // namespace velkin
