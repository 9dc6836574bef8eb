// A voice wanders through its loop so that it never repeats. Whatever it does must stay
// inaudible as a process: no click or dip where it cuts, no cut through an event, nothing
// played again soon, the same variation again after a rewind, and with the switch off the
// exact loop, sample for sample.
#include "engine/audio_engine.h"
#include "engine/clip.h"
#include "engine/loop_map.h"
#include "engine/varied_loop.h"
#include "sound_fixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

namespace velkin::engine {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kBlock = 64;

using Signal = std::function<void(std::size_t frame, float& left, float& right)>;

// The signal is asked once per frame in rising order, which the noise signals need, and is rounded
// to 16 bits on the way in. Tests therefore compare with exactLoop(), which reads the rounded
// samples back, and not with the signal itself. The length is cut to whole frames: 12.0 s gives
// 576000.
std::shared_ptr<Clip> makeClip(double seconds, const Signal& signal) {
    auto clip = std::make_shared<Clip>();
    clip->channels = 2;
    clip->frames = static_cast<std::size_t>(seconds * kRate);
    clip->samples.resize(2 * clip->frames);
    for (std::size_t f = 0; f < clip->frames; ++f) {
        float left = 0.0f;
        float right = 0.0f;
        signal(f, left, right);
        clip->samples[2 * f] = toSample16(left);
        clip->samples[2 * f + 1] = toSample16(right);
    }
    clip->map = LoopMap(*clip, kRate);
    return clip;
}

// A texture like wind or rain: noise whose level wanders by a few dB over seconds.
Signal wanderingNoise(unsigned seed) {
    // Copies of the returned function share this one generator, so the noise depends on how many
    // frames were drawn before, not on f. A fresh call with the same seed gives the same noise
    // from the start.
    auto rng = std::make_shared<std::mt19937>(seed);
    return [rng](std::size_t f, float& left, float& right) {
        std::normal_distribution<float> noise(0.0f, 0.05f);
        const double t = static_cast<double>(f) / kRate;
        const auto level = static_cast<float>(1.0 + 0.4 * std::sin(2 * std::numbers::pi * t / 3.7));
        left = level * noise(*rng);
        right = level * noise(*rng);
    };
}

// Low tones that swell slowly: any cut without a crossfade shows as a step far larger than the
// signal's own from one sample to the next.
Signal smoothTones() {
    return [](std::size_t f, float& left, float& right) {
        const double t = static_cast<double>(f) / kRate;
        const double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * t / 5.3);
        const double x = swell * (0.2 * std::sin(2 * std::numbers::pi * 110 * t) +
                                  0.15 * std::sin(2 * std::numbers::pi * 173 * t + 1.0) +
                                  0.1 * std::sin(2 * std::numbers::pi * 290 * t + 2.0));
        left = static_cast<float>(x);
        right = static_cast<float>(0.9 * x);
    };
}

// Drips: a bright ping that rings for 0.25 s, at uneven times, over a faint bed.
constexpr double kPingSeconds = 0.25;
// Gaps lie between 0.9 and 1.6 s, longer than a ping, so no two pings overlap, and the last one
// starts more than 0.5 s before the end and has rung out before the loop wraps. The list depends
// on the length alone, so a test can call this again to learn where the pings in its clip are.
std::vector<double> pingTimes(double seconds) {
    std::vector<double> times;
    for (double t = 0.4; t < seconds - 0.5; t += 0.9 + 0.7 * std::fabs(std::sin(t * 7.1))) {
        times.push_back(t);
    }
    return times;
}

Signal pingsOverABed(double seconds) {
    auto bed = wanderingNoise(7);
    auto times = std::make_shared<std::vector<double>>(pingTimes(seconds));
    return [bed, times](std::size_t f, float& left, float& right) {
        bed(f, left, right);
        left *= 0.02f;
        right *= 0.02f;
        const double t = static_cast<double>(f) / kRate;
        // upper_bound gives the first ping later than t, so the one before it is the latest that
        // has begun; this relies on the times being in rising order. Before the first ping, at 0.4
        // s, there is only the bed.
        const auto next = std::upper_bound(times->begin(), times->end(), t);
        if (next == times->begin()) {
            return;
        }
        const double since = t - *(next - 1);
        if (since < kPingSeconds) {
            // Starts from zero, so the onset has no jump, and has decayed to exp(-5), under 1% of
            // its start, when it is dropped at 0.25 s.
            const double ping =
                0.4 * std::exp(-since * 20.0) * std::sin(2 * std::numbers::pi * 3000 * since);
            left += static_cast<float>(ping);
            right += static_cast<float>(ping);
        }
    };
}

std::shared_ptr<std::atomic<bool>> switchedOn(bool on = true) {
    return std::make_shared<std::atomic<bool>>(on);
}

// Reads `frames` in blocks of `block`; `eachBlock` sees the loop before each read.
std::vector<float> play(VariedLoop& loop, std::size_t frames, std::size_t block = 256,
                        const std::function<void(std::size_t, const VariedLoop&)>& eachBlock = {}) {
    std::vector<float> out(2 * frames);
    for (std::size_t done = 0; done < frames; done += block) {
        const std::size_t n = std::min(block, frames - done);
        if (eachBlock) {
            eachBlock(done, loop);
        }
        loop.read(out.data() + 2 * done, n);
    }
    return out;
}

std::vector<float> exactLoop(const Clip& clip, std::size_t frames) {
    std::vector<float> out(2 * frames);
    std::size_t position = 0;
    readLoop(clip, position, out.data(), frames);
    return out;
}

// Samples are interleaved, so i - 2 is the same channel one frame earlier. Starting at frame 1 or
// later keeps that index from going below zero.
float largestStep(const std::vector<float>& stereo, std::size_t from = 0) {
    float largest = 0.0f;
    for (std::size_t i = std::max<std::size_t>(from, 1) * 2; i + 1 < stereo.size(); ++i) {
        largest = std::max(largest, std::fabs(stereo[i] - stereo[i - 2]));
    }
    return largest;
}

// One frame beyond the clip brings in the step from its last frame back to its first, so a jump at
// the loop's own seam counts as part of the sound and is not blamed on the cuts.
float largestStep(const Clip& clip) {
    return largestStep(exactLoop(clip, clip.frames + 1));
}

TEST(LoopMap, FindsEventsInTheBandTheyStandOutIn) {
    const double seconds = 12.0;
    const auto clip = makeClip(seconds, pingsOverABed(seconds));
    const LoopMap& map = clip->map;
    ASSERT_FALSE(map.empty());
    for (const double t : pingTimes(seconds)) {
        // Looks 50 ms into the ping, where it still has about 37% of its starting level; for the
        // ping at 0.4 s that is around frame 21600.
        const auto hop = static_cast<std::size_t>((t + 0.05) * kRate) / map.hopFrames();
        EXPECT_TRUE(map.eventful(hop)) << "ping at " << t << " s";
        EXPECT_FALSE(map.cuttable(hop)) << "ping at " << t << " s";
    }
    for (std::size_t hop = 0; hop < map.hops(); ++hop) {
        for (const std::uint32_t target : map.targets(hop)) {
            ASSERT_TRUE(map.cuttable(target)) << "a cut from hop " << hop << " lands in an event";
        }
    }
    const auto steady = makeClip(seconds, wanderingNoise(3));
    for (std::size_t hop = 0; hop < steady->map.hops(); ++hop) {
        ASSERT_FALSE(steady->map.eventful(hop)) << "steady noise has an event at hop " << hop;
        ASSERT_GE(steady->map.targets(hop).size(), LoopMap::kNearest);
    }
}

TEST(LoopMap, LeavesATooShortLoopToPlayStraight) {
    EXPECT_TRUE(makeClip(2.0, wanderingNoise(1))->map.empty());
}

// The signal is kept as a factory because noise carries a running generator: each clip needs a
// fresh one, or its samples would depend on the clips built before it.
struct Texture {
    const char* name;
    double seconds;
    std::function<Signal()> signal;
};

void PrintTo(const Texture& t, std::ostream* out) {
    *out << t.name;
}

class Variation : public ::testing::TestWithParam<Texture> {
  protected:
    std::shared_ptr<Clip> clip() const { return makeClip(GetParam().seconds, GetParam().signal()); }
};

TEST_P(Variation, WithTheSwitchOffPlaysTheExactLoop) {
    const auto c = clip();
    VariedLoop loop(switchedOn(false), 1);
    loop.begin(*c, 0);
    // The odd block size makes reads straddle the end of the loop: with 576000 frames, the 1730th
    // read of 333 meets the wrap after 243 frames.
    const std::size_t frames = 3 * c->frames + 777;
    EXPECT_EQ(play(loop, frames, 333), exactLoop(*c, frames));
    EXPECT_EQ(loop.cuts(), 0u);
}

TEST_P(Variation, IsTheSameForTheSameSeedAndDiffersForAnother) {
    const auto c = clip();
    const auto vary = switchedOn();
    VariedLoop a(vary, 42);
    VariedLoop b(vary, 42);
    VariedLoop other(vary, 43);
    a.begin(*c, 0);
    b.begin(*c, 0);
    other.begin(*c, 0);
    const std::size_t frames = 2 * c->frames;
    const auto heard = play(a, frames, 256);
    // Reading in blocks of 100 instead of 256 must not change a sample, so the choice of cuts may
    // depend on the frames played but not on how they are split into reads.
    EXPECT_EQ(play(b, frames, 100), heard);
    EXPECT_NE(play(other, frames, 256), heard);
    EXPECT_NE(heard, exactLoop(*c, frames));
    EXPECT_GT(a.cuts(), 5u);
}

TEST_P(Variation, NeverGoesBackIntoWhatItPlayedLately) {
    const auto c = clip();
    VariedLoop loop(switchedOn(), 5);
    loop.begin(*c, 0);
    const std::size_t hopFrames = c->map.hopFrames();
    const std::size_t hops = c->map.hops();
    // When each hop was last heard, in frames played.
    std::vector<std::int64_t> heardAt(hops, -1);
    std::uint64_t cuts = 0;
    std::size_t checked = 0;
    // Half the loop in frames; the check below asks for half of that, about a quarter of the loop,
    // or 3 s of a 12 s clip.
    const std::size_t recent = hops / 2 * hopFrames;
    play(loop, 20 * c->frames, 64, [&](std::size_t done, const VariedLoop& l) {
        const std::size_t hop = l.position() / hopFrames % hops;
        if (l.cuts() != cuts) {
            cuts = l.cuts();
            ++checked;
            if (heardAt[hop] >= 0) {
                EXPECT_GT(done - static_cast<std::size_t>(heardAt[hop]), recent / 2)
                    << "cut " << cuts << " lands on hop " << hop << " heard "
                    << (done - static_cast<std::size_t>(heardAt[hop])) << " frames ago";
            }
        }
        // Noted after the check: noted before, the landing hop would appear to have been heard 0
        // frames ago.
        heardAt[hop] = static_cast<std::int64_t>(done);
    });
    EXPECT_GT(checked, 50u);
}

// The middle of a crossfade is as loud as what it joins, on average over many cuts: equal power,
// where a plain linear crossfade between unrelated sounds dips by 3 dB.
TEST_P(Variation, CutsWithoutAStepOrADip) {
    const auto c = clip();
    VariedLoop loop(switchedOn(), 9);
    loop.begin(*c, 0);
    const std::size_t frames = 10 * c->frames;
    std::vector<std::size_t> cutsAt;
    std::uint64_t cuts = 0;
    const auto out = play(loop, frames, 64, [&](std::size_t done, const VariedLoop& l) {
        if (l.cuts() != cuts) {
            cuts = l.cuts();
            // A cut seen now was made by the read that began 64 frames ago: seen at 6400, it is
            // noted as 6336.
            cutsAt.push_back(done - 64);
        }
    });
    const auto power = [&](std::size_t from, std::size_t length) {
        double sum = 0.0;
        for (std::size_t i = 2 * from; i < 2 * (from + length); ++i) {
            sum += static_cast<double>(out[i]) * out[i];
        }
        return sum / static_cast<double>(length);
    };
    // Each cut starts its crossfade within the 64 frames before it was seen.
    const std::size_t fade = c->map.fadeFrames();
    double dips = 0.0;
    std::size_t counted = 0;
    for (const std::size_t at : cutsAt) {
        if (at < fade || at + 2 * fade + 64 > frames) {
            continue;
        }
        // The level is taken over one fade length before the cut and one after it; the extra 64
        // frames put the second window past the crossfade even if that began at the end of its
        // block.
        const double around = 0.5 * (power(at - fade, fade) + power(at + fade + 64, fade));
        // The middle third, where both sounds are mixed about evenly: with a fade of 3000 frames,
        // frames 1000 to 1999 from the cut.
        dips += power(at + fade / 3, fade / 3) / around;
        ++counted;
    }
    ASSERT_GT(counted, 20u);
    // Averaged as power: between two phases of the same tones a crossfade may dip or swell at
    // any one cut, and only the average is equal.
    EXPECT_NEAR(10.0 * std::log10(dips / static_cast<double>(counted)), 0.0, 1.0)
        << "mean level in mid-crossfade, dB";
    // Equal-power gains add up to 1.41 at the middle of a crossfade, so where both sounds move
    // together a step may grow by that much; 1.5 leaves room for it.
    EXPECT_LE(largestStep(out), 1.5f * largestStep(*c));
}

INSTANTIATE_TEST_SUITE_P(
    Textures, Variation,
    ::testing::Values(Texture{"wandering_noise", 12.0, [] { return wanderingNoise(11); }},
                      Texture{"smooth_tones", 10.0, smoothTones},
                      Texture{"pings_over_a_bed", 16.0, [] { return pingsOverABed(16.0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Variation, NeverCutsThroughAnEvent) {
    const double seconds = 16.0;
    const auto c = makeClip(seconds, pingsOverABed(seconds));
    const auto times = pingTimes(seconds);
    const auto insidePing = [&](std::size_t position) {
        const double t = static_cast<double>(position) / kRate;
        // The guarded span runs from 10 ms before a ping to 0.2 s into it, when it has decayed to
        // about 2%: for the ping at 0.4 s, from 0.39 to 0.6 s.
        return std::any_of(times.begin(), times.end(),
                           [t](double p) { return t > p - 0.01 && t < p + kPingSeconds * 0.8; });
    };
    VariedLoop loop(switchedOn(), 3);
    loop.begin(*c, 0);
    std::uint64_t cuts = 0;
    std::size_t before = 0;
    play(loop, 20 * c->frames, 32, [&](std::size_t, const VariedLoop& l) {
        if (l.cuts() != cuts) {
            cuts = l.cuts();
            EXPECT_FALSE(insidePing(before)) << "cut " << cuts << " leaves a ping at " << before;
            EXPECT_FALSE(insidePing(l.position())) << "cut " << cuts << " lands in a ping";
        }
        before = l.position();
    });
    EXPECT_GT(cuts, 50u);
}

// A passage that comes back at the pace it had is the same passage again to a listener, or a
// measure, over two seconds; a percent or two apart it still matches.
TEST(Variation, APassageHeardAgainComesAtAnotherPace) {
    const double seconds = 30.0;
    const auto c = makeClip(seconds, pingsOverABed(seconds));
    ASSERT_TRUE(c->map.shaped());
    // One stretch between two cuts. playedAt counts frames of output, from and length count frames
    // of the clip, so pace() is clip frames used per frame heard: 100 blocks, or 6400 frames, that
    // move 6528 frames through the clip give 1.02.
    struct Heard {
        std::size_t playedAt = 0;
        std::size_t from = 0;
        std::size_t length = 0;
        std::size_t blocks = 0;
        double pace() const {
            return static_cast<double>(length) / static_cast<double>(blocks * kBlock);
        }
    };
    std::vector<Heard> heard;
    std::uint64_t cuts = 0;
    std::size_t last = 0;
    VariedLoop loop(switchedOn(), 21);
    loop.begin(*c, 0);
    play(loop, 600 * kRate, kBlock, [&](std::size_t done, const VariedLoop& l) {
        const std::size_t at = l.position();
        if (l.cuts() != cuts) {
            cuts = l.cuts();
            // The block in which the cut fell belongs to neither stretch, since the position
            // jumped during it; what played before the first cut is not recorded.
            heard.push_back({done, at, 0, 0});
        } else if (!heard.empty()) {
            // Adding the clip's length before subtracting keeps the unsigned difference right
            // across the wrap: in 1440000 frames, from 1439990 to 54 is 64.
            heard.back().length += (at + c->frames - last) % c->frames;
            ++heard.back().blocks;
        }
        last = at;
    });
    // On a loop two stretches overlap if one of them starts inside the other, measured forwards
    // from the other's start, so both ways round are tried.
    const auto overlap = [&](const Heard& a, const Heard& b) {
        const auto inside = [&](std::size_t x, const Heard& h) {
            return (x + c->frames - h.from) % c->frames <= h.length;
        };
        return inside(a.from, b) || inside(b.from, a);
    };
    // Each stretch against the last one before it, within two minutes, that played any of it.
    std::size_t again = 0;
    std::size_t samePace = 0;
    for (std::size_t k = 1; k < heard.size(); ++k) {
        const Heard& s = heard[k];
        // Positions are whole frames, so a pace measured over a few blocks is coarse; with no
        // blocks at all pace() would divide by zero.
        if (s.blocks < 4) {
            continue;
        }
        // Goes backwards and stops at the latest earlier stretch that overlaps, so s is counted at
        // most once. Two minutes are 5760000 frames of output. The condition j > 0 ends the loop
        // before the unsigned index can wrap.
        for (std::size_t j = k - 1; j > 0 && heard[j].playedAt + 120 * kRate > s.playedAt; --j) {
            if (heard[j].blocks >= 4 && overlap(s, heard[j])) {
                ++again;
                // A difference under 0.02 counts as the same pace: 1.00 and 1.01 do, 1.00 and 1.03
                // do not.
                samePace += std::abs(s.pace() - heard[j].pace()) < 0.02 ? 1 : 0;
                break;
            }
        }
    }
    ASSERT_GT(again, 100u);
    EXPECT_LT(static_cast<double>(samePace) / static_cast<double>(again), 0.05)
        << samePace << " of " << again << " passages heard again came at the pace they had";
}

TEST(Variation, ARewindPlaysTheSameVariationAgain) {
    const auto c = makeClip(16.0, pingsOverABed(16.0));
    const auto vary = switchedOn();
    VariedLoop straight(vary, 21);
    straight.begin(*c, 0);
    const std::size_t frames = 4 * c->frames;
    const auto expected = play(straight, frames, 256);

    VariedLoop rewound(vary, 21);
    rewound.begin(*c, 0);
    std::vector<float> out;
    std::vector<float> block(2 * 256);
    std::mt19937 rng(5);
    std::size_t done = 0;
    std::size_t reads = 0;
    while (done < frames) {
        const std::size_t n = std::min<std::size_t>(256, frames - done);
        rewound.read(block.data(), n);
        out.resize(2 * done);
        out.insert(out.end(), block.begin(), block.begin() + 2 * n);
        done += n;
        // Every 150 reads go back up to 32768 frames, as a rewritten output queue does.
        if (++reads % 150 == 0) {
            // Goes back by 1 to 128 blocks but not beyond the start. Between two rewinds 150 reads
            // add 38400 frames, more than the 32768 the largest rewind takes back, so the loop
            // ends.
            const std::size_t back = std::min<std::size_t>(done, 256 * (1 + rng() % 128));
            ASSERT_TRUE(rewound.canRewind(back));
            rewound.rewind(back);
            done -= back;
        }
    }
    out.resize(2 * frames);
    EXPECT_EQ(out, expected);
    EXPECT_GT(rewound.cuts(), 20u);
}

TEST(Variation, GoesBackToBeforeItBeganWhileStillPlayingStraight) {
    const auto c = makeClip(10.0, wanderingNoise(2));
    VariedLoop loop(switchedOn(), 8);
    loop.begin(*c, 20000);
    std::vector<float> first(2 * 4096);
    loop.read(first.data(), 4096);
    // 20000 + 4096 - 5096 puts the loop at 19000, 1000 frames earlier than where it began. The
    // 5096 frames read from there end at 24096, inside the 25096 of the reference.
    ASSERT_TRUE(loop.canRewind(4096 + 1000));
    loop.rewind(4096 + 1000);
    std::vector<float> again(2 * 5096);
    loop.read(again.data(), 5096);
    const auto exact = exactLoop(*c, 25096);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), exact.begin() + 2 * 19000));
}

TEST(Variation, SwitchedOffWhilePlayingSettlesIntoTheExactLoopWithoutAStep) {
    const auto c = makeClip(10.0, smoothTones());
    const auto vary = switchedOn();
    VariedLoop loop(vary, 4);
    loop.begin(*c, 0);
    auto out = play(loop, 5 * c->frames);
    ASSERT_GT(loop.cuts(), 0u);
    vary->store(false);
    const auto after = play(loop, 3 * c->frames);
    const std::uint64_t cuts = loop.cuts();
    out.insert(out.end(), after.begin(), after.end());
    EXPECT_LE(largestStep(out), 1.5f * largestStep(*c));
    // From two seconds on it is the loop itself, straight on from wherever it settled.
    const std::size_t settled = 2 * kRate;
    std::size_t position = loop.position();
    std::vector<float> tail(2 * (after.size() / 2 - settled));
    const std::size_t tailFrames = tail.size() / 2;
    // Works back from where the loop stands at the end. The tail is 1344000 frames, 384000 beyond
    // whole passes of 480000, so an end at 100000 means the tail began at 196000.
    position = (position + c->frames - tailFrames % c->frames) % c->frames;
    readLoop(*c, position, tail.data(), tailFrames);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.begin() + 2 * settled));
    EXPECT_EQ(loop.cuts(), cuts);
}

// Through the whole engine, in every format: with the switch off a file plays as the file
// played again and again, sample for sample, once its clip is built as well as before.
class ExactLoopSwitch : public ::testing::TestWithParam<testing::FileFormat> {};

TEST_P(ExactLoopSwitch, OffPlaysTheFileAgainAndAgainAndOnVariesIt) {
    testing::TempDir dir;
    const std::string path = dir.file("loop." + GetParam().extension);
    constexpr std::size_t kFrames = 5 * kRate;
    const Signal noise = wanderingNoise(4);
    testing::writeSound(path, GetParam(), kRate, kFrames,
                        [&noise](std::size_t i, float& l, float& r) { noise(i, l, r); });
    // The reference is the file as decoded, not the noise as written, so what a format loses in
    // encoding does not count as a difference.
    const std::vector<float> decoded = testing::decodeStereo(path);
    const std::size_t loop = decoded.size() / 2;
    ASSERT_EQ(loop, kFrames);
    for (const bool vary : {false, true}) {
        EngineConfig config;
        config.variationSeed = 3;
        AudioEngine engine(config);
        engine.setVariation(vary);
        engine.addVoice(engine.load(path), 1.0f, true);
        engine.waitForClips();
        const std::size_t total = loop * 5 / 2;
        std::vector<float> out(2 * total);
        for (std::size_t done = 0; done < total; done += 500) {
            engine.refillStreams();
            engine.render(out.data() + 2 * done, std::min<std::size_t>(500, total - done));
        }
        // After the fade-in, is every frame the file's frame at the same place in the loop?
        std::size_t differing = 0;
        for (std::size_t i = 2 * 480; i < 2 * total; ++i) {
            if (std::fabs(out[i] - decoded[i % (2 * loop)]) > 1.0f / 32768.0f) {
                ++differing;
            }
        }
        if (vary) {
            EXPECT_GT(differing, total / 2) << "varied, it is not the file played again and again";
        } else {
            EXPECT_EQ(differing, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExactLoopSwitch, ::testing::ValuesIn(testing::allFormats()),
                         [](const auto& info) { return info.param.extension; });

} // namespace
} // namespace velkin::engine
