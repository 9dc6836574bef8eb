#pragma once

#include "dsp.h"

#include <filesystem>
#include <string_view>

namespace velkin::assetgen {

enum class Container { Wav, Flac, OggVorbis, Mp3 };

// The container named by a file's extension; throws for any other extension.
Container containerFor(std::string_view fileName);
// Ogg Vorbis loops are kept at 44.1 kHz, the rest at 48 kHz.
double sampleRateFor(Container container);
// A loop in this container must be a whole number of this many frames long.
std::size_t loopQuantumFor(Container container);

// Lossy containers are written so that the decoded file, too, wraps without a seam. Returns the
// frame of `audio` the file starts with (the encoder may start a loop a little way in).
std::size_t writeAudio(const std::filesystem::path& path, const Stereo& audio, double sampleRate,
                       Container container);

struct Decoded {
    Stereo audio;
    double sampleRate = 0.0;
};
Decoded readAudio(const std::filesystem::path& path);

struct Loudness {
    double integratedLufs;
    double truePeakDb;
};
Loudness measureLoudness(const Stereo& audio, double sampleRate);

} // namespace velkin::assetgen
