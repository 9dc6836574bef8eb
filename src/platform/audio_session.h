#pragma once

#include <QCoroTask>

namespace velkin {

class AudioSession {
  public:
    virtual ~AudioSession() = default;
    // The music-playback profile; a no-op that completes normally where the system has
    // no such notion.
    virtual QCoro::Task<> configureForMusicPlayback() = 0;
};

class AudioSessionProvider {
  public:
    virtual ~AudioSessionProvider() = default;
    // The same session for the whole run.
    virtual QCoro::Task<AudioSession*> obtainSession() = 0;
};

} // namespace velkin
