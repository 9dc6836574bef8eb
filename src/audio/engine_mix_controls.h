#pragma once

#include "engine/audio_engine.h"
#include "platform/mix_controls.h"

namespace velkin {

// The whole mix's controls on the engine that every player's voice plays in.
class EngineMixControls : public MixControls {
  public:
    explicit EngineMixControls(engine::AudioEngine& engine) : engine_(engine) {}

    void setMasterVolume(double gain) override;
    void fadeTo(double level, std::chrono::milliseconds duration) override;
    void setVariation(bool vary) override;

  private:
    engine::AudioEngine& engine_;
};

} // namespace velkin
