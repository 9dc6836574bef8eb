#pragma once

#include "engine/loop_map.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace velkin::engine {

// A whole loop decoded into memory at the output rate, as 16-bit samples of one or two
// channels: half the memory of float, and below anything audible for ambience.
struct Clip {
    int channels = 0;
    std::size_t frames = 0;
    std::vector<std::int16_t> samples;
    // Where the loop may be cut and where to: empty until mapped, and then it plays straight.
    LoopMap map;

    std::size_t memoryBytes() const {
        return samples.capacity() * sizeof(std::int16_t) + map.memoryBytes();
    }
};

// float in [-1, 1] to 16 bits, by the same 32768 scale the decoder uses the other way.
std::int16_t toSample16(float value);
// The way back, as every voice plays a 16-bit sample.
inline float fromSample16(std::int16_t value) {
    return static_cast<float>(value) * (1.0f / 32768.0f);
}

// Audio thread: the next `frames` frames of the clip as stereo from `position`, which moves
// on and wraps: the frame after the last is the first, no gap, no repeat.
void readLoop(const Clip& clip, std::size_t& position, float* stereo, std::size_t frames) noexcept;
// Where a voice at `position` was `frames` frames of the loop ago.
inline std::size_t loopPositionBefore(const Clip& clip, std::size_t position,
                                      std::size_t frames) noexcept {
    return (position + clip.frames - frames % clip.frames) % clip.frames;
}

// Where a streamed voice waits for the clip of its loop: offered once from the thread that
// built it, taken up by the audio thread.
class ClipHandoff {
  public:
    // Any thread; later offers are ignored.
    void offer(std::shared_ptr<const Clip> clip);
    // Audio thread: the clip once offered, else null.
    const Clip* ready() const noexcept { return ready_.load(std::memory_order_acquire); }

  private:
    std::mutex mutex_;
    std::shared_ptr<const Clip> clip_;
    std::atomic<const Clip*> ready_{nullptr};
};

} // namespace velkin::engine
