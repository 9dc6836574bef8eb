#pragma once

#include "engine/voice_source.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace velkin::engine::testing {

// The same value on both channels, forever: any change in the output is the gain's doing.
class ConstantSource : public VoiceSource {
  public:
    explicit ConstantSource(float value) : value_(value) {}
    void read(float* stereo, std::size_t frames) noexcept override {
        std::fill(stereo, stereo + 2 * frames, value_);
    }
    std::size_t ownMemoryBytes() const override { return sizeof(*this); }

  private:
    float value_;
};

// A full-scale sine, the same phase on both channels.
class SineSource : public VoiceSource {
  public:
    SineSource(float amplitude, double cyclesPerFrame)
        : amplitude_(amplitude), step_(6.283185307179586 * cyclesPerFrame) {}
    void read(float* stereo, std::size_t frames) noexcept override {
        for (std::size_t i = 0; i < frames; ++i) {
            stereo[2 * i] = stereo[2 * i + 1] = amplitude_ * static_cast<float>(std::sin(phase_));
            phase_ += step_;
        }
    }
    std::size_t ownMemoryBytes() const override { return sizeof(*this); }

  private:
    float amplitude_;
    double step_;
    double phase_ = 0.0;
};

inline std::unique_ptr<VoiceSource> constant(float value) {
    return std::make_unique<ConstantSource>(value);
}

} // namespace velkin::engine::testing
