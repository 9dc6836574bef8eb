#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

namespace velkin {

// One looping player per board channel. Every operation completes on the GUI thread.
// Operations on a disposed player complete at once and do nothing.
class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;

    virtual QCoro::Task<> setLoopModeOne() = 0;
    // Completes once the source can play; throws PlatformError naming the file and the
    // reason when it cannot be loaded. assetPath is relative, e.g. "assets/audio/wind.wav".
    virtual QCoro::Task<> setSource(QString assetPath) = 0;
    // Linear gain; the player clamps nothing itself.
    virtual QCoro::Task<> setVolume(double gain) = 0;
    // Both complete once requested, never at the end of playback.
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

class AudioPlayerFactory {
  public:
    virtual ~AudioPlayerFactory() = default;
    // Shared, because an operation may still hold a player that another one removed.
    virtual std::shared_ptr<AudioPlayer> createPlayer() = 0;
};

} // namespace velkin
