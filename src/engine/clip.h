#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkin::engine {

// A whole loop decoded into memory at the output rate, as 16-bit samples of one or two
// channels: half the memory of float, and below anything audible for ambience.
struct Clip {
    int channels = 0;
    std::size_t frames = 0;
    std::vector<std::int16_t> samples;

    std::size_t memoryBytes() const { return samples.capacity() * sizeof(std::int16_t); }
};

class SoundFile;

// Decodes the whole file, resampled circularly to `outputRate` when the file's rate differs.
// Throws LoadError naming the file.
std::shared_ptr<const Clip> decodeClip(SoundFile& file, int outputRate);

// float in [-1, 1] to 16 bits, by the same 32768 scale the decoder uses the other way.
std::int16_t toSample16(float value);

} // namespace velkin::engine
