// The loop point must be inaudible: the frame after the last is the first, in every
// format, whether the file is held in memory or streamed, and through the resampler.
#include "engine/audio_engine.h"
#include "sound_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velkin::engine {
namespace {

using testing::TempDir;

enum class Residency { InMemory, Streamed };

EngineConfig configFor(Residency residency) {
    EngineConfig config;
    // A limit of zero streams every file.
    config.residentLimitSeconds = residency == Residency::InMemory ? 60.0 : 0.0;
    return config;
}

// Renders `frames` frames of one voice at gain 1, in uneven blocks, keeping streams fed.
std::vector<float> renderVoice(AudioEngine& engine, const std::string& path, std::size_t frames) {
    engine.addVoice(engine.load(path), 1.0f, true);
    std::vector<float> out(2 * frames);
    std::size_t done = 0;
    for (std::size_t block = 1; done < frames; block = block * 3 % 997 + 1) {
        const std::size_t n = std::min(block, frames - done);
        engine.refillStreams();
        engine.render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

struct SeamCase {
    std::string extension;
    Residency residency;
};

std::string seamName(const ::testing::TestParamInfo<SeamCase>& info) {
    return info.param.extension +
           (info.param.residency == Residency::InMemory ? "_in_memory" : "_streamed");
}

void PrintTo(const SeamCase& param, std::ostream* out) {
    *out << param.extension
         << (param.residency == Residency::InMemory ? " in memory" : " streamed");
}

class SeamAtOutputRate : public ::testing::TestWithParam<SeamCase> {};

TEST_P(SeamAtOutputRate, RenderingAcrossTheLoopEqualsTheFilePlayedAgainAndAgain) {
    const SeamCase& param = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop." + param.extension);
    constexpr std::size_t kLoopFrames = 12000;
    testing::writeSound(path, testing::formatFor(param.extension), 48000, kLoopFrames,
                        testing::periodicSines(kLoopFrames));
    const std::vector<float> decoded = testing::decodeStereo(path);
    const std::size_t loop = decoded.size() / 2;
    ASSERT_GT(loop, 0u);

    AudioEngine engine(configFor(param.residency));
    const std::size_t total = loop * 5 / 2;
    const std::vector<float> out = renderVoice(engine, path, total);

    // After the fade-in, every frame is the decoded file's frame at the same place in the loop.
    const std::size_t fadeFrames = 480;
    for (std::size_t i = fadeFrames; i < total; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            const float expected = decoded[2 * (i % loop) + c];
            ASSERT_NEAR(out[2 * i + c], expected, 1.0f / 32768.0f)
                << "frame " << i << " (loop frame " << i % loop << ") channel " << c;
        }
    }
}

std::vector<SeamCase> everyFormatBothWays() {
    std::vector<SeamCase> cases;
    for (const auto& format : testing::allFormats()) {
        cases.push_back({format.extension, Residency::InMemory});
        cases.push_back({format.extension, Residency::Streamed});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, SeamAtOutputRate, ::testing::ValuesIn(everyFormatBothWays()),
                         seamName);

struct ResampledCase {
    std::size_t loopFrames; // at 44.1 kHz
    Residency residency;
};

void PrintTo(const ResampledCase& param, std::ostream* out) {
    *out << param.loopFrames << " frames"
         << (param.residency == Residency::InMemory ? " in memory" : " streamed");
}

std::string resampledName(const ::testing::TestParamInfo<ResampledCase>& info) {
    return std::to_string(info.param.loopFrames) +
           (info.param.residency == Residency::InMemory ? "_in_memory" : "_streamed");
}

class SeamThroughResampler : public ::testing::TestWithParam<ResampledCase> {};

TEST_P(SeamThroughResampler, NoStepAtTheLoopPointBeyondTheSignalsOwn) {
    const ResampledCase& param = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop.flac");
    testing::writeSound(path, testing::formatFor("flac"), 44100, param.loopFrames,
                        testing::periodicSines(param.loopFrames));

    AudioEngine engine(configFor(param.residency));
    const double outLoop = param.loopFrames * 48000.0 / 44100.0;
    const auto total = static_cast<std::size_t>(outLoop * 3.5);
    const std::vector<float> out = renderVoice(engine, path, total);

    // The largest step anywhere away from the seams is the signal's own.
    const std::size_t settle = 2000;
    const float own = testing::largestStep(out, settle, static_cast<std::size_t>(outLoop) - 200);
    ASSERT_GT(own, 0.01f);
    for (int wrap = 1; wrap <= 3; ++wrap) {
        const auto seam = static_cast<std::size_t>(std::round(wrap * outLoop));
        EXPECT_LE(testing::largestStep(out, seam - 64, seam + 64), own * 1.02f)
            << "at the wrap near output frame " << seam;
    }
    // And the level holds across the seam: no dip from a resampler fed silence at the edges.
    float seamPeak = 0;
    const auto seam = static_cast<std::size_t>(std::round(2 * outLoop));
    for (std::size_t i = 2 * (seam - 32); i < 2 * (seam + 32); ++i) {
        seamPeak = std::max(seamPeak, std::fabs(out[i]));
    }
    EXPECT_GT(seamPeak, 0.05f);
}

// 11025 frames become exactly 12000; 10000 become 10884.35, which the in-memory loop rounds;
// 10007 (prime) shares no factor with its resampled length.
INSTANTIATE_TEST_SUITE_P(Lengths, SeamThroughResampler,
                         ::testing::Values(ResampledCase{11025, Residency::InMemory},
                                           ResampledCase{10000, Residency::InMemory},
                                           ResampledCase{10007, Residency::InMemory},
                                           ResampledCase{11025, Residency::Streamed},
                                           ResampledCase{10000, Residency::Streamed}),
                         resampledName);

TEST(SeamThroughResampler, ExactLengthLoopKeepsTheWaveformInPlace) {
    // 11025 frames at 44.1 kHz are 12000 at 48 kHz: the resampled loop must be that long and
    // still be the same sines, sample for sample, on both sides of every wrap.
    TempDir dir;
    const std::string path = dir.file("loop.wav");
    constexpr std::size_t kLoop = 11025;
    const auto signal = testing::periodicSines(kLoop);
    testing::writeSound(path, testing::formatFor("wav"), 44100, kLoop, signal);
    AudioEngine engine;
    const std::vector<float> out = renderVoice(engine, path, 30000);
    const auto expectedAt = testing::periodicSines(12000);
    for (std::size_t i = 1000; i < 30000; ++i) {
        float left = 0;
        float right = 0;
        expectedAt(i % 12000, left, right);
        ASSERT_NEAR(out[2 * i], left, 2e-3f) << "frame " << i;
        ASSERT_NEAR(out[2 * i + 1], right, 2e-3f) << "frame " << i;
    }
}

} // namespace
} // namespace velkin::engine
