#include "generate_sound.h"

#include "audio_file.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velkin::assetgen {

namespace {

// Peaks are held well under full scale before encoding, since lossy decoders overshoot on
// sharp transients; if a decoded file still peaks too high, it is made again with more room.
constexpr double firstTruePeakCeilingDb = -3.0;
constexpr double decodedTruePeakLimitDb = -1.0;
constexpr double loudnessTolerance = 0.1;

double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

std::uint64_t seedFor(std::string_view id, std::uint64_t seed) {
    std::uint64_t h = 1469598103934665603ULL ^ seed; // FNV-1a over the id
    for (unsigned char c : id) {
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

void normalise(Stereo& audio, double sampleRate, double truePeakCeilingDb) {
    const auto radius = static_cast<std::size_t>(0.003 * sampleRate);
    for (int round = 0; round < 10; ++round) {
        const Loudness now = measureLoudness(audio, sampleRate);
        const double gainDb = targetLufs - now.integratedLufs;
        scale(audio, dbToGain(gainDb));
        const double excessDb = now.truePeakDb + gainDb - truePeakCeilingDb;
        if (excessDb <= 0.0) {
            return;
        }
        limitPeaks(audio, peakOf(audio) * dbToGain(-excessDb - 0.3), radius);
    }
}

void measureSeam(const Stereo& audio, SoundReport& report) {
    const std::size_t n = audio.frames();
    report.largestInnerJump = 1e9;
    for (const Mono* side : {&audio.l, &audio.r}) {
        double inner = 0.0;
        for (std::size_t i = 1; i < n; ++i) {
            inner = std::max(inner, std::fabs(double((*side)[i]) - (*side)[i - 1]));
        }
        report.largestInnerJump = std::min(report.largestInnerJump, inner);
        report.seamJump = std::max(report.seamJump, std::fabs(double((*side)[0]) - (*side)[n - 1]));
    }
}

} // namespace

SoundReport generateSound(std::string_view id, std::string_view file,
                          const std::filesystem::path& audioDir, std::uint64_t seed) {
    const SoundRecipe* recipe = recipeFor(id);
    if (!recipe) {
        throw std::runtime_error("no recipe for sound " + std::string(id));
    }
    const Container container = containerFor(file);
    const LoopShape shape{sampleRateFor(container),
                          static_cast<std::size_t>(recipe->seconds * sampleRateFor(container))};
    Rng rng(seedFor(id, seed));
    const Stereo raw = recipe->make(shape, rng);

    const auto path = audioDir / std::string(file);
    Decoded decoded;
    Loudness measured{};
    for (double ceilingDb = firstTruePeakCeilingDb; ceilingDb > -12.0; ceilingDb -= 1.5) {
        Stereo audio = raw;
        normalise(audio, shape.sampleRate, ceilingDb);
        // Lossy encoders nudge the loudness a little; correct for it against the decoded file.
        for (int attempt = 0; attempt < 3; ++attempt) {
            writeAudio(path, audio, shape.sampleRate, container);
            decoded = readAudio(path);
            measured = measureLoudness(decoded.audio, decoded.sampleRate);
            if (std::fabs(measured.integratedLufs - targetLufs) <= loudnessTolerance) {
                break;
            }
            scale(audio, dbToGain(targetLufs - measured.integratedLufs));
        }
        if (measured.truePeakDb <= decodedTruePeakLimitDb) {
            break;
        }
    }
    if (decoded.audio.frames() != shape.frames) {
        throw std::runtime_error(path.string() + " decodes to a different length");
    }
    SoundReport report;
    report.file = std::string(file);
    report.bytes = std::filesystem::file_size(path);
    report.seconds = static_cast<double>(decoded.audio.frames()) / decoded.sampleRate;
    report.lufs = measured.integratedLufs;
    report.truePeakDb = measured.truePeakDb;
    measureSeam(decoded.audio, report);
    return report;
}

} // namespace velkin::assetgen
