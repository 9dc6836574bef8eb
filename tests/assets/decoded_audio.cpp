/*
 * Finds the built assets for the tests and decodes sounds through libsndfile into one sample
 * vector per channel. decodedAsset() decodes a file on first request and answers later ones from
 * its map.
 */
#include "decoded_audio.h"

#include <map>
#include <stdexcept>
#include <string>

namespace velkin::test {

namespace {

DecodedAudio decode(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        throw std::runtime_error("libsndfile cannot open " + path.string() + ": " +
                                 sf_strerror(nullptr));
    }
    DecodedAudio out;
    out.format = info.format;
    out.channels = info.channels;
    out.sampleRate = info.samplerate;
    out.headerFrames = info.frames;
    out.channelSamples.resize(static_cast<std::size_t>(info.channels));
    std::vector<float> chunk(4096 * static_cast<std::size_t>(info.channels));
    sf_count_t got = 0;
    // Counts are in frames, not samples: in stereo, 4096 frames fill 8192 floats, and frame 10 of
    // channel 1 is at 10 * 2 + 1 = 21. Reading until nothing comes keeps the decoded length
    // independent of headerFrames.
    while ((got = sf_readf_float(file, chunk.data(), 4096)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            for (int c = 0; c < info.channels; ++c) {
                out.channelSamples[static_cast<std::size_t>(c)].push_back(
                    chunk[static_cast<std::size_t>(f * info.channels + c)]);
            }
        }
    }
    sf_close(file);
    return out;
}

} // namespace

std::filesystem::path assetDir() {
    return VELKIN_TEST_ASSET_DIR;
}

std::filesystem::path audioPath(const SoundPreset& sound) {
    return assetDir() / "audio" / std::string(sound.file);
}

const DecodedAudio& decodedAsset(const SoundPreset& sound) {
    static std::map<std::string, DecodedAudio> cache;
    const std::string key(sound.file);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // If decode() throws, nothing is stored. Map entries don't move, so references handed out
        // earlier stay valid as sounds are added.
        found = cache.emplace(key, decode(audioPath(sound))).first;
    }
    return found->second;
}

} // namespace velkin::test
