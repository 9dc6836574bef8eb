#pragma once

#include <cstddef>

namespace velkin::engine {

// What a voice plays: an endless loop of stereo frames at the output rate.
class VoiceSource {
  public:
    virtual ~VoiceSource() = default;
    // Audio thread: the next `frames` interleaved stereo frames, overwriting `stereo`.
    // Never blocks, allocates or fails.
    virtual void read(float* stereo, std::size_t frames) noexcept = 0;
    // Memory this source owns alone (shared clips are counted by their cache).
    virtual std::size_t ownMemoryBytes() const = 0;
};

} // namespace velkin::engine
