// Volume changes, play, pause and removal must never step: every change glides.
#include "engine/mixer.h"
#include "sound_fixtures.h"
#include "test_sources.h"

#include <functional>
#include <gtest/gtest.h>

namespace velkin::engine {
namespace {

constexpr float kLevel = 0.5f;
constexpr int kRate = 48000;
// Both lengths have to agree with the mixer's own, since the tests below look for the target on
// the exact frame where a ramp ends: 48000 * 15 / 1000 = 720 and 48000 * 10 / 1000 = 480.
constexpr int kGainRampFrames = 720; // 15 ms
constexpr int kFadeFrames = 480;     // 10 ms

// Renders in calls of `block` frames, the last one cut to what remains; `block` must not be 0, or
// the loop would not advance. The buffer is interleaved stereo, so frame n begins at index 2 * n.
std::vector<float> render(Mixer& mixer, std::size_t frames, std::size_t block = 4096) {
    std::vector<float> out(2 * frames);
    for (std::size_t done = 0; done < frames; done += block) {
        mixer.render(out.data() + 2 * done, std::min(block, frames - done));
    }
    return out;
}

// Largest step over `after` and from the last frame of `before` into it, where a change
// made between the two would click.
float largestStepAcross(const std::vector<float>& before, const std::vector<float>& after) {
    // One stereo frame is two floats, so `before` must hold at least one frame.
    std::vector<float> joined(before.end() - 2, before.end());
    joined.insert(joined.end(), after.begin(), after.end());
    return testing::largestStep(joined, 0, joined.size() / 2);
}

struct Change {
    const char* name;
    float gainBefore;
    bool playingBefore;
    std::function<void(Mixer&, Voice*)> apply;
    float levelAfter; // fraction of kLevel once the change has settled
    // Sets both the largest step allowed and the frame on which the target must be reached.
    int rampFrames;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes.
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class GlidingChange : public ::testing::TestWithParam<Change> {};

TEST_P(GlidingChange, MovesNoFasterThanItsRampAndLandsOnTheTarget) {
    const Change& change = GetParam();
    Mixer mixer;
    Voice* voice = mixer.add(testing::constant(kLevel), change.gainBefore, change.playingBefore);
    // 2000 frames outlast the 480-frame fade-in of a voice added playing, so the change starts
    // from a settled level.
    const std::vector<float> before = render(mixer, 2000);
    change.apply(mixer, voice);
    const std::vector<float> after = render(mixer, 2000);

    // Each case swings over the whole of kLevel, so a straight ramp moves kLevel / rampFrames a
    // frame, 0.5 / 720 for volume; the 0.1% is room for float rounding.
    const float allowedStep = kLevel / static_cast<float>(change.rampFrames) * 1.001f;
    EXPECT_LE(largestStepAcross(before, after), allowedStep);
    // The first frame after the change already moves one step, so the target falls on frame
    // rampFrames - 1. It cannot come earlier within the step limit: 719 steps of at most 1.001 /
    // 720 cover only 0.9996 of the way.
    EXPECT_FLOAT_EQ(after[2 * (change.rampFrames - 1)], kLevel * change.levelAfter)
        << "reached the target after exactly the ramp";
    EXPECT_FLOAT_EQ(after.back(), kLevel * change.levelAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, GlidingChange,
    ::testing::Values(Change{"VolumeUp", 0.0f, true, [](Mixer& m, Voice* v) { m.setGain(v, 1.0f); },
                             1.0f, kGainRampFrames},
                      Change{"VolumeDown", 1.0f, true,
                             [](Mixer& m, Voice* v) { m.setGain(v, 0.0f); }, 0.0f, kGainRampFrames},
                      Change{"Play", 1.0f, false, [](Mixer& m, Voice* v) { m.setPlaying(v, true); },
                             1.0f, kFadeFrames},
                      Change{"Pause", 1.0f, true,
                             [](Mixer& m, Voice* v) { m.setPlaying(v, false); }, 0.0f, kFadeFrames},
                      Change{"Remove", 1.0f, true, [](Mixer& m, Voice* v) { m.remove(v); }, 0.0f,
                             kFadeFrames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GlidingChange, ANewVoiceFadesIn) {
    Mixer mixer;
    mixer.add(testing::constant(kLevel), 1.0f, true);
    const std::vector<float> out = render(mixer, 1000);
    // The fade's first frame is one step above silence, not silence itself.
    EXPECT_EQ(out[0], kLevel / kFadeFrames);
    EXPECT_LE(testing::largestStep(out, 0, 1000), kLevel / kFadeFrames * 1.001f);
    EXPECT_FLOAT_EQ(out[2 * 999], kLevel);
}

TEST(GlidingChange, RetargetInMidRampStartsFromTheCurrentGain) {
    Mixer mixer;
    Voice* voice = mixer.add(testing::constant(kLevel), 0.0f, true);
    // Lets the fade-in run out at zero gain, so that only the gain ramp shapes what follows.
    render(mixer, 1000);
    mixer.setGain(voice, 1.0f);
    const std::vector<float> first = render(mixer, kGainRampFrames / 2);
    const float midway = first.back();
    // 360 of 720 frames take the gain from 0 to 0.5, and so the output to 0.25.
    ASSERT_NEAR(midway, kLevel / 2, 1e-3f);

    mixer.setGain(voice, 0.25f);
    const std::vector<float> second = render(mixer, 2 * kGainRampFrames);
    // Continues from where it was, heading down, with a fresh ramp of full length.
    EXPECT_NEAR(second[0], midway, kLevel / kGainRampFrames * 1.001f);
    EXPECT_LT(second[0], midway);
    // The last frame but one is still above the target, so the new ramp lasts its full 720 frames
    // although it has only 0.25 of gain to cover.
    EXPECT_GT(second[2 * (kGainRampFrames - 2)], kLevel * 0.25f);
    EXPECT_FLOAT_EQ(second[2 * (kGainRampFrames - 1)], kLevel * 0.25f);
    EXPECT_LE(largestStepAcross(first, second), kLevel / kGainRampFrames * 1.001f);
}

TEST(GlidingChange, AvoidsAStepWhereAnUnrampedChangeWouldClick) {
    // What the glide protects against: on a real signal the gain change alone must not add
    // a step larger than the signal's own.
    Mixer mixer;
    Voice* voice =
        mixer.add(std::make_unique<testing::SineSource>(0.8f, 440.0 / kRate), 0.0f, true);
    const std::vector<float> quiet = render(mixer, 1000);
    mixer.setGain(voice, 1.0f);
    const std::vector<float> loud = render(mixer, 4000);
    // The steepest slope of a sine is amplitude * 2 pi * frequency / rate, here about 0.046 a
    // frame. A gain jumping from 0 to 1 could step by as much as 0.8.
    const float ownStep = 0.8f * 6.2832f * 440.0f / kRate;
    EXPECT_LE(largestStepAcross(quiet, loud), ownStep * 1.01f);
}

class BlockSize : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BlockSize, RampsAreTheSameWhateverTheBlockSize) {
    const auto run = [](std::size_t block) {
        Mixer mixer;
        Voice* voice = mixer.add(testing::constant(kLevel), 0.2f, true);
        render(mixer, 600, block);
        mixer.setGain(voice, 0.9f);
        // The gain ramp and the fade now run together and end on different frames, 720 and 480.
        mixer.setPlaying(voice, false);
        std::vector<float> out = render(mixer, 1500, block);
        return out;
    };
    // The comparison is exact: splitting a stretch into calls may not change even the rounding.
    // With 1500 each stretch is rendered in a single call.
    EXPECT_EQ(run(GetParam()), run(1500));
}

// Blocks of 7 divide neither 480 nor 720, so both ramps end inside a block; 1024 holds both ramps
// whole.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockSize, ::testing::Values(1, 7, 255, 256, 257, 1024));

TEST(Removal, ThePausedVoiceIsLetGoAtOnceAndThePlayingOneAfterItsFade) {
    Mixer mixer;
    Voice* paused = mixer.add(testing::constant(kLevel), 1.0f, false);
    Voice* playing = mixer.add(testing::constant(kLevel), 1.0f, true);
    render(mixer, 1000);
    mixer.remove(paused);
    mixer.remove(playing);
    EXPECT_TRUE(mixer.needsRendering());
    render(mixer, kFadeFrames - 1);
    // Only the paused voice is out after 479 frames. Taking the dropped voices also empties the
    // list, so the next call counts just the other one. A rewindable mixer would hold the faded
    // voice for longer.
    EXPECT_EQ(mixer.takeDropped().size(), 1u);
    EXPECT_EQ(mixer.liveVoices(), 1u);
    render(mixer, 1);
    EXPECT_EQ(mixer.takeDropped().size(), 1u);
    EXPECT_EQ(mixer.liveVoices(), 0u);
    EXPECT_FALSE(mixer.needsRendering());
}

TEST(Idle, NeedsRenderingOnlyWhileSomethingCanBeHeard) {
    Mixer mixer;
    EXPECT_FALSE(mixer.needsRendering());
    Voice* voice = mixer.add(testing::constant(kLevel), 1.0f, false);
    EXPECT_FALSE(mixer.needsRendering()) << "a paused voice is silent before it is taken in";
    render(mixer, 64);
    EXPECT_FALSE(mixer.needsRendering()) << "paused";
    mixer.setPlaying(voice, true);
    EXPECT_TRUE(mixer.needsRendering());
    render(mixer, 2000);
    mixer.setGain(voice, 0.0f);
    EXPECT_TRUE(mixer.needsRendering()) << "still fading out";
    render(mixer, kGainRampFrames - 1);
    EXPECT_TRUE(mixer.needsRendering());
    render(mixer, 1);
    EXPECT_FALSE(mixer.needsRendering()) << "playing at zero gain";
    mixer.setGain(voice, 0.5f);
    mixer.setPlaying(voice, false);
    // Enough although the gain ramp has 240 frames left to run: a voice that has faded to a pause
    // is silent whatever its gain.
    render(mixer, kFadeFrames);
    EXPECT_FALSE(mixer.needsRendering());
}

TEST(Idle, SilentVoicesComeAndGoWithoutRendering) {
    Mixer mixer;
    Voice* paused = mixer.add(testing::constant(kLevel), 1.0f, false);
    Voice* mutedPlaying = mixer.add(testing::constant(kLevel), 0.0f, true);
    EXPECT_FALSE(mixer.needsRendering());
    // Takes in the waiting calls with no audio rendered; below, it also lets removed silent voices
    // go without the 480 frames of a fade.
    mixer.settleWithoutRendering();
    EXPECT_EQ(mixer.liveVoices(), 2u);
    mixer.remove(paused);
    mixer.remove(mutedPlaying);
    EXPECT_FALSE(mixer.needsRendering()) << "removing silent voices is silent";
    mixer.settleWithoutRendering();
    EXPECT_EQ(mixer.takeDropped().size(), 2u);
    EXPECT_EQ(mixer.liveVoices(), 0u);

    // A voice taken in while the device slept plays from its start once heard.
    Voice* later = mixer.add(std::make_unique<testing::SineSource>(0.5f, 0.01), 1.0f, false);
    mixer.settleWithoutRendering();
    mixer.setPlaying(later, true);
    EXPECT_TRUE(mixer.needsRendering());
    const std::vector<float> out = render(mixer, kFadeFrames + 100);
    testing::SineSource reference(0.5f, 0.01);
    std::vector<float> expected(2 * (kFadeFrames + 100));
    reference.read(expected.data(), kFadeFrames + 100);
    // Frame 530 lies past the fade-in, at full gain. It matches a fresh source read from frame 0,
    // so settling used up none of the voice's sound and the fade-in did.
    EXPECT_NEAR(out[2 * (kFadeFrames + 50)], expected[2 * (kFadeFrames + 50)], 1e-6f);
}

TEST(Pause, AResumedVoiceGoesOnFromWhereItPaused) {
    Mixer mixer;
    Voice* voice = mixer.add(std::make_unique<testing::SineSource>(0.5f, 0.01), 1.0f, true);
    const std::vector<float> beforePause = render(mixer, 2000);
    mixer.setPlaying(voice, false);
    // The source advances only for the first 480 of these frames, while the fade can be heard.
    render(mixer, 5000);
    mixer.setPlaying(voice, true);
    const std::vector<float> resumed = render(mixer, 2000);
    // 2000 frames before, kFadeFrames while fading out, then nothing until resumed.
    testing::SineSource reference(0.5f, 0.01);
    std::vector<float> expected(2 * (2000 + kFadeFrames + 2000));
    reference.read(expected.data(), expected.size() / 2);
    // Frame 1000 after the resume is past the fade-in and should be source frame 3480, 34.8 cycles
    // in. A source stopped at once would be at frame 3000, and one that ran on through the pause
    // at 8000, both on a whole cycle, so either mistake shows.
    const std::size_t at = 2000 + kFadeFrames + 1000;
    EXPECT_NEAR(resumed[2 * 1000], expected[2 * at], 1e-6f);
}

} // namespace
} // namespace velkin::engine
