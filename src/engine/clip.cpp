#include "engine/clip.h"

#include <algorithm>

namespace velkin::engine {

std::int16_t toSample16(float value) {
    // Adding and taking away 1.5 * 2^23 rounds to the nearest integer, ties to even, as
    // nearbyint does, without a call into libm: a clip's worth of samples passes through here.
    constexpr float kRoundingShift = 12582912.0f;
    const float scaled = std::clamp(value * 32768.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>((scaled + kRoundingShift) - kRoundingShift);
}

void readLoop(const Clip& clip, std::size_t& position, float* stereo, std::size_t frames) noexcept {
    while (frames > 0) {
        const std::size_t n = std::min(frames, clip.frames - position);
        if (clip.channels == 1) {
            const std::int16_t* in = clip.samples.data() + position;
            for (std::size_t i = 0; i < n; ++i) {
                stereo[2 * i] = stereo[2 * i + 1] = fromSample16(in[i]);
            }
        } else {
            const std::int16_t* in = clip.samples.data() + 2 * position;
            for (std::size_t i = 0; i < 2 * n; ++i) {
                stereo[i] = fromSample16(in[i]);
            }
        }
        stereo += 2 * n;
        frames -= n;
        position += n;
        if (position == clip.frames) {
            position = 0;
        }
    }
}

void ClipHandoff::offer(std::shared_ptr<const Clip> clip) {
    std::lock_guard lock(mutex_);
    if (clip_ == nullptr && clip != nullptr) {
        clip_ = std::move(clip);
        ready_.store(clip_.get(), std::memory_order_release);
    }
}

} // namespace velkin::engine
