#pragma once

#include "engine/audio_output.h"

#include <memory>

namespace velkin::engine {

class AudioEngine;

// Which output this system gets, and the rate the engine should render at for it. Decided
// before the engine exists, because every loop is resampled to the engine's rate once, when
// it loads.
class OutputChoice {
  public:
    // May ask the sound server for its device's rate (a short, bounded round trip).
    // `fallbackRate` serves where the device's rate cannot be known.
    static OutputChoice forThisSystem(int fallbackRate);

    int sampleRate() const { return rate_; }
    // Whether the output queues far ahead and rewrites the queue when a control changes,
    // which needs a rewindable mixer.
    bool rewritesAhead() const { return kind_ == Kind::Pulse; }
    std::unique_ptr<AudioOutput> start(AudioEngine& engine) const;

  private:
    enum class Kind { Pulse, Sdl };
    OutputChoice(Kind kind, int rate) : kind_(kind), rate_(rate) {}

    Kind kind_;
    int rate_;
};

} // namespace velkin::engine
