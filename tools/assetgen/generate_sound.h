#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velkin::assetgen {

// Every loop is normalised to this integrated loudness, measured on the decoded file.
inline constexpr double targetLufs = -23.0;

struct SoundReport {
    std::string file;
    std::uintmax_t bytes = 0;
    double seconds = 0.0;
    double lufs = 0.0;
    double truePeakDb = 0.0;
    std::size_t startFrame = 0;    // of the synthesised loop, where the file starts
    double likeness = 0.0;         // correlation of the decoded file with the loop
    double seamJump = 0.0;         // largest |first - last| over both channels
    double largestInnerJump = 0.0; // smallest over both channels of the largest inner step
};

// Synthesises the sound `id`, normalises it, writes `file` into `audioDir` in the format its
// extension names and checks the decoded result.
SoundReport generateSound(std::string_view id, std::string_view file,
                          const std::filesystem::path& audioDir, std::uint64_t seed);

} // namespace velkin::assetgen
