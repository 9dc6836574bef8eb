// The gains over the whole mix: the master gain and the long fade, after the sum of the
// voices and before the limiter, each gliding from wherever it is.
#include "engine/mixer.h"
#include "sound_fixtures.h"
#include "test_sources.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velkin::engine {
namespace {

constexpr int kGainRampFrames = 720; // 15 ms at 48 kHz

std::vector<float> render(Mixer& mixer, std::size_t frames, std::size_t block = 4096) {
    std::vector<float> out(2 * frames);
    for (std::size_t done = 0; done < frames; done += block) {
        mixer.render(out.data() + 2 * done, std::min(block, frames - done));
    }
    return out;
}

// Two voices whose sum (1.2) is over the limiter's threshold (0.9), settled.
struct LoudPair {
    Mixer mixer;
    LoudPair() {
        mixer.add(testing::constant(0.6f), 1.0f, true);
        mixer.add(testing::constant(0.6f), 1.0f, true);
        render(mixer, 4000);
    }
};

TEST(MasterGain, ScalesTheSumBeforeTheLimiter) {
    LoudPair loud;
    EXPECT_FLOAT_EQ(render(loud.mixer, 10).back(), 0.9f) << "the sum alone is limited";

    LoudPair scaled;
    scaled.mixer.setMasterGain(0.5f);
    // 1.2 × 0.5 = 0.6: below the threshold, so the limiter lets it through once it has
    // recovered (after the master gain, it would be 0.45).
    const std::vector<float> out = render(scaled.mixer, 2 * 48000);
    EXPECT_FLOAT_EQ(out.back(), 0.6f);
}

TEST(MasterGain, GlidesOverTheGainRampFromWhereItIs) {
    Mixer mixer;
    mixer.add(testing::constant(0.5f), 1.0f, true);
    const std::vector<float> before = render(mixer, 2000);
    mixer.setMasterGain(0.0f);
    const std::vector<float> halfway = render(mixer, kGainRampFrames / 2);
    EXPECT_NEAR(halfway.back(), 0.25f, 1e-3f);
    mixer.setMasterGain(1.0f);
    const std::vector<float> after = render(mixer, 2000);
    EXPECT_LT(after[0], 0.5f) << "turned back from where it was, not from its old target";
    EXPECT_FLOAT_EQ(after[2 * (kGainRampFrames - 1)], 0.5f);
    std::vector<float> joined(before.end() - 2, before.end());
    joined.insert(joined.end(), halfway.begin(), halfway.end());
    joined.insert(joined.end(), after.begin(), after.end());
    EXPECT_LE(testing::largestStep(joined, 0, joined.size() / 2), 0.5f / kGainRampFrames * 1.001f);
}

TEST(MasterGain, AtFullLevelTheMixPassesBitForBit) {
    const auto run = [](bool touchMaster) {
        Mixer mixer;
        mixer.add(std::make_unique<testing::SineSource>(0.7f, 0.013), 0.8f, true);
        if (touchMaster) {
            mixer.setMasterGain(0.3f);
            render(mixer, 3000);
            mixer.setMasterGain(1.0f);
            mixer.fadeTo(0.2f, 1000);
            render(mixer, 3000);
            mixer.fadeTo(1.0f, 500);
        } else {
            render(mixer, 6000);
        }
        render(mixer, 1000);
        return render(mixer, 5000);
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(MixFade, FallsInAStraightLineAndLandsOnItsLevel) {
    constexpr std::size_t kFrames = 30 * 48000; // the sleep timer's half minute
    Mixer mixer;
    mixer.add(testing::constant(0.5f), 1.0f, true);
    render(mixer, 2000);
    mixer.fadeTo(0.0f, kFrames);
    const std::vector<float> out = render(mixer, kFrames + 1000);
    for (std::size_t frame : {kFrames / 4, kFrames / 2, 3 * kFrames / 4}) {
        const float expected = 0.5f * (1.0f - static_cast<float>(frame + 1) / kFrames);
        EXPECT_NEAR(out[2 * frame], expected, 1e-6f) << "at frame " << frame;
    }
    EXPECT_GT(out[2 * (kFrames - 2)], 0.0f);
    EXPECT_EQ(out[2 * (kFrames - 1)], 0.0f);
    EXPECT_EQ(out.back(), 0.0f);
    // One step of the line, give or take the rounding of a float near 0.5.
    EXPECT_LE(testing::largestStep(out, 0, out.size() / 2), 0.5f / kFrames + 6e-8f)
        << "no step, not even the last one";
}

TEST(MixFade, ACallDuringAFadeStartsAfreshFromWhereItIs) {
    Mixer mixer;
    mixer.add(testing::constant(0.5f), 1.0f, true);
    render(mixer, 2000);
    mixer.fadeTo(0.0f, 10000);
    const float midway = render(mixer, 5000).back();
    ASSERT_NEAR(midway, 0.25f, 1e-4f);
    // The same level again, over a longer stretch: it slows down rather than jumping.
    mixer.fadeTo(0.0f, 20000);
    const std::vector<float> slower = render(mixer, 10000);
    EXPECT_NEAR(slower[0], midway, 0.25f / 20000 * 1.01f);
    EXPECT_NEAR(slower.back(), 0.125f, 1e-4f);
    mixer.fadeTo(1.0f, 500);
    const std::vector<float> back = render(mixer, 1000);
    EXPECT_LT(back[0], 0.13f);
    EXPECT_FLOAT_EQ(back.back(), 0.5f);
}

TEST(MixFade, MovingTheMasterGainDuringAFadeLeavesTheFadeAlone) {
    const auto run = [](bool moveMaster) {
        Mixer mixer;
        mixer.add(testing::constant(0.5f), 1.0f, true);
        render(mixer, 2000);
        mixer.fadeTo(0.0f, 40000);
        render(mixer, 10000);
        if (moveMaster) {
            mixer.setMasterGain(0.5f);
        }
        return render(mixer, 20000);
    };
    const std::vector<float> plain = run(false);
    const std::vector<float> moved = run(true);
    // Once the master gain has settled, the output is exactly half of the fade alone.
    for (std::size_t frame = kGainRampFrames; frame < 20000; frame += 997) {
        EXPECT_FLOAT_EQ(moved[2 * frame], 0.5f * plain[2 * frame]) << "at frame " << frame;
    }
}

} // namespace
} // namespace velkin::engine
