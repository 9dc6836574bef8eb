// The master limiter: a peak above the threshold is pulled down onto it at once, the gain
// recovers with the release time constant, and a mix that stays at or below the threshold
// passes untouched, bit for bit.
#include "engine/mixer.h"
#include "engine/peak_limiter.h"
#include "test_sources.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace velkin::engine {
namespace {

std::vector<float> noise(std::size_t frames, float peak, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> sample(-peak, peak);
    std::vector<float> out(2 * frames);
    for (float& s : out) {
        s = sample(random);
    }
    return out;
}

constexpr float kThreshold = 0.9f;
constexpr int kRate = 48000;
constexpr float kReleaseSeconds = 0.15f;

// A peak this close to the threshold counts as landing on it: one float rounding.
constexpr float kLanding = 1e-6f;

TEST(Limiter, TwentyOneFullVoicesPeakExactlyAtTheThreshold) {
    Mixer mixer;
    for (int i = 0; i < 21; ++i) {
        // In phase, the worst case: the peaks add up to 21.
        mixer.add(std::make_unique<testing::SineSource>(1.0f, 100.0 / 48000), 1.0f, true);
    }
    std::vector<float> out(2 * 48000);
    mixer.render(out.data(), 48000);
    float peak = 0;
    for (float s : out) {
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_NEAR(peak, mixer.config().limiterThreshold, kLanding) << "limited, not silenced";
}

TEST(Limiter, BelowTheThresholdTheSignalPassesBitForBit) {
    PeakLimiter limiter(kRate, kThreshold);
    const std::vector<float> in = noise(48000, 0.89f, 1);
    std::vector<float> out = in;
    limiter.process(out.data(), 48000);
    EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)), 0);
}

struct Peak {
    const char* name;
    float left;
    float right;
};

void PrintTo(const Peak& peak, std::ostream* out) {
    *out << peak.name;
}

class LimiterAttack : public ::testing::TestWithParam<Peak> {};

// No look-ahead: the first loud frame itself lands on the threshold, both channels scaled by
// one gain so the stereo image stays; what came before is untouched.
TEST_P(LimiterAttack, TheFirstLoudFrameLandsOnTheThreshold) {
    const Peak& loud = GetParam();
    constexpr std::size_t kBefore = 100;
    PeakLimiter limiter(kRate, kThreshold);
    std::vector<float> in(2 * (kBefore + 1), 0.5f);
    in[2 * kBefore] = loud.left;
    in[2 * kBefore + 1] = loud.right;
    std::vector<float> out = in;
    limiter.process(out.data(), kBefore + 1);

    EXPECT_EQ(std::memcmp(in.data(), out.data(), 2 * kBefore * sizeof(float)), 0);
    const float peak = std::max(std::fabs(loud.left), std::fabs(loud.right));
    const float gain = std::min(1.0f, kThreshold / peak);
    EXPECT_NEAR(out[2 * kBefore], loud.left * gain, kLanding);
    EXPECT_NEAR(out[2 * kBefore + 1], loud.right * gain, kLanding);
    EXPECT_NEAR(std::max(std::fabs(out[2 * kBefore]), std::fabs(out[2 * kBefore + 1])),
                std::min(peak, kThreshold), kLanding);
}

INSTANTIATE_TEST_SUITE_P(Peaks, LimiterAttack,
                         ::testing::Values(Peak{"AtTheThresholdPassesUntouched", 0.9f, 0.2f},
                                           Peak{"JustAbove", 0.9001f, 0.2f},
                                           Peak{"FullScale", 1.0f, -0.5f},
                                           Peak{"RightChannelLouder", 0.3f, 3.0f},
                                           Peak{"NegativePeak", -3.0f, 0.1f},
                                           Peak{"TwentyOneVoices", 21.0f, 21.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a single peak that halves the gain, a steady quiet signal shows the recovery: the
// gain's distance below unity shrinks by e every release time, never steps back, and snaps
// to exactly 1 once it is within 1e-4, from where the signal passes bit for bit.
TEST(Limiter, RecoversWithTheReleaseTimeConstantThenPassesBitForBit) {
    constexpr float kQuiet = 0.5f;
    constexpr std::size_t kFrames = 2 * kRate;
    PeakLimiter limiter(kRate, kThreshold, kReleaseSeconds);
    std::vector<float> out(2 * (kFrames + 1), kQuiet);
    out[0] = out[1] = 2 * kThreshold; // gain 0.5
    limiter.process(out.data(), kFrames + 1);
    ASSERT_NEAR(out[0], kThreshold, kLanding);

    auto gainAfter = [&](std::size_t frame) { return out[2 * (frame + 1)] / kQuiet; };
    const double releaseFrames = kReleaseSeconds * kRate;
    for (double taus : {0.5, 1.0, 2.0, 4.0}) {
        const auto frame = static_cast<std::size_t>(taus * releaseFrames);
        EXPECT_NEAR(gainAfter(frame),
                    1.0 - 0.5 * std::exp(-static_cast<double>(frame + 1) / releaseFrames), 1e-4)
            << "after " << taus << " release times";
    }
    const auto snap = static_cast<std::size_t>(std::ceil(releaseFrames * std::log(0.5 / 1e-4)));
    for (std::size_t frame = 1; frame < kFrames; ++frame) {
        ASSERT_GE(gainAfter(frame), gainAfter(frame - 1)) << "frame " << frame;
    }
    // The gain is a float multiplied frame by frame; allow its rounding a couple of ms.
    constexpr std::size_t kSlack = 100;
    EXPECT_LT(gainAfter(snap - kSlack), 1.0f);
    for (std::size_t frame = snap + kSlack; frame < kFrames; ++frame) {
        ASSERT_EQ(out[2 * (frame + 1)], kQuiet) << "frame " << frame << " of " << snap;
    }
    EXPECT_EQ(limiter.gain(), 1.0f);
}

TEST(Limiter, ComesBackToBitForBitAfterALoudPassage) {
    PeakLimiter limiter(kRate, kThreshold);
    std::vector<float> loud = noise(4800, 3.0f, 2);
    limiter.process(loud.data(), 4800);
    for (float s : loud) {
        ASSERT_LE(std::fabs(s), kThreshold + kLanding);
    }
    EXPECT_LT(limiter.gain(), 0.5f);

    const std::vector<float> quiet = noise(96000, 0.5f, 3);
    std::vector<float> out = quiet;
    limiter.process(out.data(), 96000);
    EXPECT_EQ(limiter.gain(), 1.0f);
    // The last half second is untouched.
    EXPECT_EQ(
        std::memcmp(quiet.data() + 72000 * 2, out.data() + 72000 * 2, 24000 * 2 * sizeof(float)),
        0);
    // And the recovery was gradual: no gain jump larger than the release allows.
    float previousRatio = out[0] / quiet[0];
    for (std::size_t i = 1; i < 2000; ++i) {
        const float ratio = out[2 * i] / quiet[2 * i];
        ASSERT_LT(std::fabs(ratio - previousRatio), 1e-3f) << "frame " << i;
        previousRatio = ratio;
    }
}

} // namespace
} // namespace velkin::engine
