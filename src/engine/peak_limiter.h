#pragma once

#include <cstddef>

namespace velkin::engine {

// Keeps the stereo mix inside [-1, 1] without look-ahead. While every peak stays at or below
// the threshold the gain is exactly 1 and the signal passes bit for bit; a louder peak pulls
// the gain down at once to land on the threshold, and the gain then recovers smoothly.
class PeakLimiter {
  public:
    PeakLimiter(int sampleRate, float threshold = 0.9f, float releaseSeconds = 0.15f);

    void process(float* stereo, std::size_t frames);

    float gain() const { return 1.0f - reduction_; }
    // All the state there is: what a rewound mixer puts back.
    float reduction() const { return reduction_; }
    void restore(float reduction) { reduction_ = reduction; }
    float threshold() const { return threshold_; }

  private:
    float threshold_;
    float releaseKeep_;
    float reduction_ = 0.0f;
};

} // namespace velkin::engine
