#include "peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace velkin::engine {

namespace {
// Below this distance from unity the recovery snaps to exactly 1, so a quiet signal is
// transparent again rather than scaled by 0.9999999.
constexpr float kUnitySnap = 1.0e-4f;
} // namespace

PeakLimiter::PeakLimiter(int sampleRate, float threshold, float releaseSeconds)
    : threshold_(threshold),
      releaseCoefficient_(1.0f -
                          std::exp(-1.0f / (releaseSeconds * static_cast<float>(sampleRate)))) {}

void PeakLimiter::process(float* stereo, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        if (peak * gain_ > threshold_) {
            gain_ = threshold_ / peak;
        } else if (gain_ < 1.0f) {
            gain_ += (1.0f - gain_) * releaseCoefficient_;
            if (1.0f - gain_ < kUnitySnap) {
                gain_ = 1.0f;
            }
        }
        if (gain_ != 1.0f) {
            left = std::clamp(left * gain_, -1.0f, 1.0f);
            right = std::clamp(right * gain_, -1.0f, 1.0f);
        }
    }
}

} // namespace velkin::engine
