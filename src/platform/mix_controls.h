#pragma once

#include <chrono>

namespace velkin {

// What acts on the whole mix rather than on one channel's player: the master volume, the
// fade that ends a sleep timer, and whether the loops vary. Each takes effect at once, on
// every channel that plays or will play, and never fails.
class MixControls {
  public:
    virtual ~MixControls() = default;

    // A linear gain 0..1 over the sum of every channel, before the limiter; it glides like a
    // channel's volume. It never changes a channel's own volume.
    virtual void setMasterVolume(double gain) = 0;
    // Moves the level of the whole mix, apart from the master volume, to `level` (0..1) in a
    // straight line over `duration`, from wherever it is now.
    virtual void fadeTo(double level, std::chrono::milliseconds duration) = 0;
    // Whether the loops vary so that they never repeat, or play as exact endless loops.
    virtual void setVariation(bool vary) = 0;
};

} // namespace velkin
