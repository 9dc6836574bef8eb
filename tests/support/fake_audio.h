#pragma once

#include "fake_steps.h"
#include "platform/audio_player.h"
#include "platform/audio_session.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velkin {

// Logs as "p<n>.<call>", n counting from 1 in creation order. A call's effect on the
// state below happens when the call completes (after its gate, if held), and not if it
// fails. Once dispose() has been called, every call is logged with " ignored", completes
// at once and changes nothing.
class FakeAudioPlayer : public AudioPlayer {
  public:
    FakeAudioPlayer(FakeSteps& steps, QString name);

    const QString& name() const { return name_; }
    bool loopsOne() const { return loopsOne_; }
    const QString& source() const { return source_; }
    std::optional<double> volume() const { return volume_; }
    bool playing() const { return playing_; }
    bool disposed() const { return disposed_; }

    QCoro::Task<> setLoopModeOne() override;
    QCoro::Task<> setSource(QString assetPath) override;
    QCoro::Task<> setVolume(double gain) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> dispose() override;

  private:
    bool ignored(const QString& call);
    // Logs `call` and waits out its step, then applies `effect`; once disposed, only logs.
    QCoro::Task<> perform(QString call, std::function<void()> effect);

    FakeSteps& steps_;
    QString name_;
    bool loopsOne_ = false;
    QString source_;
    std::optional<double> volume_;
    bool playing_ = false;
    bool disposed_ = false;
};

// Logs "p<n>.create()"; a fail rule on it makes createPlayer throw.
class FakeAudioPlayerFactory : public AudioPlayerFactory {
  public:
    explicit FakeAudioPlayerFactory(FakeSteps& steps) : steps_(steps) {}

    std::shared_ptr<AudioPlayer> createPlayer() override;

    // Every player made so far, in creation order.
    const std::vector<std::shared_ptr<FakeAudioPlayer>>& created() const { return created_; }
    // The player called "p<n>"; throws std::out_of_range when there is none.
    FakeAudioPlayer& player(int n) const;

  private:
    FakeSteps& steps_;
    int made_ = 0;
    std::vector<std::shared_ptr<FakeAudioPlayer>> created_;
};

// Logs "session.configureForMusicPlayback()".
class FakeAudioSession : public AudioSession {
  public:
    explicit FakeAudioSession(FakeSteps& steps) : steps_(steps) {}
    QCoro::Task<> configureForMusicPlayback() override;
    int configurations() const { return configurations_; }

  private:
    FakeSteps& steps_;
    int configurations_ = 0;
};

// Logs "session.obtain()".
class FakeAudioSessionProvider : public AudioSessionProvider {
  public:
    explicit FakeAudioSessionProvider(FakeSteps& steps) : steps_(steps), session_(steps) {}
    QCoro::Task<AudioSession*> obtainSession() override;
    FakeAudioSession& session() { return session_; }

  private:
    FakeSteps& steps_;
    FakeAudioSession session_;
};

} // namespace velkin
