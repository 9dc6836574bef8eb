#include "resident_source.h"

#include <algorithm>

namespace velkin::engine {

namespace {
constexpr float kScale = 1.0f / 32768.0f;
}

void ResidentSource::read(float* stereo, std::size_t frames) noexcept {
    const Clip& clip = *clip_;
    while (frames > 0) {
        const std::size_t n = std::min(frames, clip.frames - position_);
        if (clip.channels == 1) {
            const std::int16_t* in = clip.samples.data() + position_;
            for (std::size_t i = 0; i < n; ++i) {
                stereo[2 * i] = stereo[2 * i + 1] = in[i] * kScale;
            }
        } else {
            const std::int16_t* in = clip.samples.data() + 2 * position_;
            for (std::size_t i = 0; i < 2 * n; ++i) {
                stereo[i] = in[i] * kScale;
            }
        }
        stereo += 2 * n;
        frames -= n;
        position_ += n;
        // The frame after the last is the first: no gap, no repeat.
        if (position_ == clip.frames) {
            position_ = 0;
        }
    }
}

} // namespace velkin::engine
