#pragma once

#include "platform/audio_session.h"

namespace velkin {

// The output stream's role is set to music before the device opens; systems without
// stream roles ignore it.
class SdlAudioSession : public AudioSession {
  public:
    QCoro::Task<> configureForMusicPlayback() override;
};

class SdlAudioSessionProvider : public AudioSessionProvider {
  public:
    QCoro::Task<AudioSession*> obtainSession() override;

  private:
    SdlAudioSession session_;
};

} // namespace velkin
