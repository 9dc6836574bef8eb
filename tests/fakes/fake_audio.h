#pragma once

#include "audio_player.h"
#include "audio_session.h"
#include "fake_steps.h"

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

    const QString& name() const { return _name; }
    bool loopsOne() const { return _loopsOne; }
    const QString& source() const { return _source; }
    std::optional<double> volume() const { return _volume; }
    bool playing() const { return _playing; }
    bool disposed() const { return _disposed; }

    QCoro::Task<> setLoopModeOne() override;
    QCoro::Task<> setSource(QString assetPath) override;
    QCoro::Task<> setVolume(double gain) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> dispose() override;

  private:
    bool _ignored(const QString& call);
    // Logs `call` and waits out its step, then applies `effect`; once disposed, only logs.
    QCoro::Task<> _perform(QString call, std::function<void()> effect);

    FakeSteps& _steps;
    QString _name;
    bool _loopsOne = false;
    QString _source;
    std::optional<double> _volume;
    bool _playing = false;
    bool _disposed = false;
};

// Logs "p<n>.create()"; a fail rule on it makes createPlayer throw.
class FakeAudioPlayerFactory : public AudioPlayerFactory {
  public:
    explicit FakeAudioPlayerFactory(FakeSteps& steps) : _steps(steps) {}

    std::shared_ptr<AudioPlayer> createPlayer() override;

    // Every player made so far, in creation order.
    const std::vector<std::shared_ptr<FakeAudioPlayer>>& created() const { return _created; }
    // The player called "p<n>"; throws std::out_of_range when there is none.
    FakeAudioPlayer& player(int n) const;

  private:
    FakeSteps& _steps;
    int _made = 0;
    std::vector<std::shared_ptr<FakeAudioPlayer>> _created;
};

// Logs "session.configureForMusicPlayback()".
class FakeAudioSession : public AudioSession {
  public:
    explicit FakeAudioSession(FakeSteps& steps) : _steps(steps) {}
    QCoro::Task<> configureForMusicPlayback() override;
    int configurations() const { return _configurations; }

  private:
    FakeSteps& _steps;
    int _configurations = 0;
};

// Logs "session.obtain()".
class FakeAudioSessionProvider : public AudioSessionProvider {
  public:
    explicit FakeAudioSessionProvider(FakeSteps& steps) : _steps(steps), _session(steps) {}
    QCoro::Task<AudioSession*> obtainSession() override;
    FakeAudioSession& session() { return _session; }

  private:
    FakeSteps& _steps;
    FakeAudioSession _session;
};

} // namespace velkin
