// The master limiter: nothing outside [-1, 1] ever reaches the device, and a mix that stays
// below the threshold passes untouched, bit for bit.
#include "mixer.h"
#include "peak_limiter.h"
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

TEST(Limiter, TwentyOneFullVoicesStayInsideFullScale) {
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
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.85f) << "limited, not silenced";
}

TEST(Limiter, BelowTheThresholdTheSignalPassesBitForBit) {
    PeakLimiter limiter(48000, 0.9f);
    const std::vector<float> in = noise(48000, 0.89f, 1);
    std::vector<float> out = in;
    limiter.process(out.data(), 48000);
    EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)), 0);
}

TEST(Limiter, ComesBackToBitForBitAfterALoudPassage) {
    PeakLimiter limiter(48000, 0.9f);
    std::vector<float> loud = noise(4800, 3.0f, 2);
    limiter.process(loud.data(), 4800);
    for (float s : loud) {
        ASSERT_LE(std::fabs(s), 0.9f + 1e-6f);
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
