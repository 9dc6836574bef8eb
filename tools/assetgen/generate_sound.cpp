#include "generate_sound.h"

#include "audio_file.h"
#include "loop_seam.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace velkin::assetgen {

namespace {

// Peaks are held well under full scale before encoding, since lossy decoders overshoot on
// sharp transients; if a decoded file still peaks too high, it is made again with more room.
constexpr double firstTruePeakCeilingDb = -3.0;
constexpr double decodedTruePeakLimitDb = -1.0;
constexpr double loudnessTolerance = 0.1;
// A lossy coder keeps even a hiss, whose fine detail it codes most coarsely, well correlated with
// the loop; a file read from the wrong place correlates near zero.
constexpr double leastLikeness = 0.5;
// The loop's own start is one boundary among many, and chance puts one in a hundred of them above
// the 99th percentile; only a start that stands clearly out of the rest is a fault.
constexpr double seamMarginDb = 3.0;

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

// The synthesised loop must wrap from its end to its start as it goes on anywhere inside. Checked
// here, on the loop itself, because a lossy file may start a little way into the loop (where
// its encoder's blocks allow), which would leave a fault at the loop's own start inside the
// file, where the asset tests, judging the file's wrap, do not look.
void throwIfSeamHeard(const Stereo& loop, double sampleRate) {
    const auto judged = loopseam::judgeSeam({loop.l, loop.r}, sampleRate);
    if (judged.heard(seamMarginDb)) {
        const auto& s = judged.seam;
        const auto& u = judged.usual;
        char figures[320];
        std::snprintf(figures, sizeof figures,
                      "level %.1f dB (inside up to %.1f), balance %.1f (%.1f), click %.1f (%.1f), "
                      "step %.1f (%.1f), unexplained %.1f (%.1f)",
                      s.levelDb, u.levelDb, s.balanceDb, u.balanceDb, s.clickDb, u.clickDb,
                      s.stepDb, u.stepDb, s.unexplainedDb, u.unexplainedDb);
        throw std::runtime_error(std::string("the synthesised loop has a seam: ") + figures);
    }
}

// Normalised correlation of the decoded file with the loop it was made from, read from `start`.
double correlation(const Stereo& decoded, const Stereo& loop, std::size_t start) {
    double both = 0.0, decodedEnergy = 0.0, loopEnergy = 0.0;
    const std::size_t n = loop.frames();
    for (const auto side : {&Stereo::l, &Stereo::r}) {
        for (std::size_t i = 0; i < n; ++i) {
            const double d = (decoded.*side)[i], s = (loop.*side)[(i + start) % n];
            both += d * s;
            decodedEnergy += d * d;
            loopEnergy += s * s;
        }
    }
    return both / std::sqrt(decodedEnergy * loopEnergy + 1e-30);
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
    const std::size_t quantum = loopQuantumFor(container);
    const LoopShape shape{sampleRateFor(container),
                          static_cast<std::size_t>(recipe->seconds * sampleRateFor(container)) /
                              quantum * quantum};
    Rng rng(seedFor(id, seed));
    const Stereo raw = recipe->make(shape, rng);
    throwIfSeamHeard(raw, shape.sampleRate);

    const auto path = audioDir / std::string(file);
    Stereo audio;
    Decoded decoded;
    Loudness measured{};
    std::size_t start = 0;
    for (double ceilingDb = firstTruePeakCeilingDb; ceilingDb > -12.0; ceilingDb -= 1.5) {
        audio = raw;
        normalise(audio, shape.sampleRate, ceilingDb);
        // Lossy encoders nudge the loudness a little; correct for it against the decoded file.
        for (int attempt = 0; attempt < 3; ++attempt) {
            start = writeAudio(path, audio, shape.sampleRate, container);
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
    // A file that decodes to the loop shifted would carry the loop's own start, or a fault the
    // synthesis left there, into its inside, where no seam check looks. A dark sound correlates
    // almost as well one frame off, but the right start still correlates best.
    const std::size_t n = audio.frames();
    const double likeness = correlation(decoded.audio, audio, start);
    if (likeness < leastLikeness ||
        likeness <= correlation(decoded.audio, audio, (start + 1) % n) ||
        likeness <= correlation(decoded.audio, audio, (start + n - 1) % n)) {
        throw std::runtime_error(path.string() + " does not decode to the loop from frame " +
                                 std::to_string(start) + " (correlation " +
                                 std::to_string(likeness) + ")");
    }
    SoundReport report;
    report.file = std::string(file);
    report.bytes = std::filesystem::file_size(path);
    report.seconds = static_cast<double>(decoded.audio.frames()) / decoded.sampleRate;
    report.lufs = measured.integratedLufs;
    report.truePeakDb = measured.truePeakDb;
    report.startFrame = start;
    report.likeness = likeness;
    measureSeam(decoded.audio, report);
    return report;
}

} // namespace velkin::assetgen
