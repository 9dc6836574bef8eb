#pragma once

#include "catalog/sound_catalog.h"

#include <filesystem>
#include <sndfile.h>
#include <vector>

namespace velkin::test {

std::filesystem::path assetDir();
std::filesystem::path audioPath(const SoundPreset& sound);

// One audio asset as libsndfile decodes it, read to the end.
struct DecodedAudio {
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    sf_count_t headerFrames = 0;
    std::vector<std::vector<float>> channelSamples;

    std::size_t frames() const { return channelSamples.empty() ? 0 : channelSamples[0].size(); }
    double seconds() const { return static_cast<double>(frames()) / sampleRate; }
};

// Decoded once per run and kept, since several tests look at every file.
const DecodedAudio& decodedAsset(const SoundPreset& sound);

} // namespace velkin::test
