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
    // Audio thread: whether the source can go back over the last `frames` frames it read,
    // to read them again (a rewritten stretch of the output).
    virtual bool canRewind(std::size_t frames) const noexcept { return frames == 0; }
    // Audio thread, only after canRewind(frames) said yes.
    virtual void rewind(std::size_t /*frames*/) noexcept {}
    // Memory this source owns alone (shared clips are counted by their cache).
    virtual std::size_t ownMemoryBytes() const = 0;
};

} // namespace velkin::engine
