#include "engine/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace velkin::engine {

namespace {
// Below this distance from unity the recovery snaps to exactly 1, so a quiet signal is
// transparent again rather than scaled by 0.9999999.
constexpr float kUnitySnap = 1.0e-4f;

// One pass without branches, which the compiler turns into vector compares.
bool anyAbove(const float* samples, std::size_t count, float threshold) {
    int above = 0;
    for (std::size_t i = 0; i < count; ++i) {
        above |= static_cast<int>(std::fabs(samples[i]) > threshold);
    }
    return above != 0;
}
} // namespace

PeakLimiter::PeakLimiter(int sampleRate, float threshold, float releaseSeconds)
    : threshold_(threshold),
      releaseKeep_(std::exp(-1.0f / (releaseSeconds * static_cast<float>(sampleRate)))) {}

void PeakLimiter::process(float* stereo, std::size_t frames) {
    // Most blocks are below the threshold with no reduction left: they pass as they are.
    if (reduction_ == 0.0f && !anyAbove(stereo, 2 * frames, threshold_)) {
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        if (reduction_ > 0.0f) {
            // The distance below unity decays, rather than the gain growing: near 1 a float
            // gain cannot take the tiny steps and would never get back.
            reduction_ = reduction_ * releaseKeep_ < kUnitySnap ? 0.0f : reduction_ * releaseKeep_;
        }
        if (peak * gain() > threshold_) {
            reduction_ = 1.0f - threshold_ / peak;
        }
        if (reduction_ > 0.0f) {
            const float g = gain();
            left = std::clamp(left * g, -1.0f, 1.0f);
            right = std::clamp(right * g, -1.0f, 1.0f);
        }
    }
}

} // namespace velkin::engine
