// The seam judgement on loops whose seam is known: noise made as one period of itself has none,
// however it is cut; the same noise cut from a longer stretch has one, though its level and
// colour match on both sides.
#include "loop_seam.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>

namespace velkin::test {

namespace {

constexpr double sampleRate = 48000.0;
constexpr std::size_t loopFrames = 48000;
constexpr std::size_t partials = 1500;

// One section of an eighth-order Butterworth low-pass (the audio EQ cookbook's form).
struct Biquad {
    double b0, b1, b2, a1, a2;

    Biquad(double cornerHz, double q) {
        const double w = 2.0 * std::numbers::pi * cornerHz / sampleRate;
        const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w), a0 = 1.0 + alpha;
        b0 = b2 = (1.0 - c) / 2.0 / a0;
        b1 = (1.0 - c) / a0;
        a1 = -2.0 * c / a0;
        a2 = (1.0 - alpha) / a0;
    }

    // Round the buffer twice, keeping the second: the filter then runs on as if the buffer were
    // one period of an endless signal.
    void runAround(std::vector<double>& x) const {
        std::vector<double> out(x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double y = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x[i];
                y2 = y1;
                y1 = y;
                out[i] = y;
            }
        }
        x = std::move(out);
    }
};

// Stereo Gaussian noise that repeats exactly every `period` frames, the first `frames` of it;
// with a `cornerHz`, nothing is left above about twice that.
loopseam::Channels periodicNoise(std::size_t period, std::size_t frames, unsigned seed,
                                 double cornerHz = 0.0) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 0.1);
    loopseam::Channels out;
    for (int c = 0; c < 2; ++c) {
        std::vector<double> x(period);
        for (auto& v : x) {
            v = gauss(random);
        }
        if (cornerHz > 0.0) {
            for (const double q : {0.5098, 0.6013, 0.9000, 2.5629}) {
                Biquad(cornerHz, q).runAround(x);
            }
        }
        out.emplace_back(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(frames));
    }
    return out;
}

struct SeamCase {
    std::string name;
    loopseam::Channels loop;
    bool heard;
};

void PrintTo(const SeamCase& c, std::ostream* os) {
    *os << c.name;
}

// A hiss that stops well short of half the sample rate, as a lossy coder's or a filtered
// texture's does.
constexpr double hissHz = 8000.0;

std::vector<SeamCase> seamCases() {
    auto padded = periodicNoise(loopFrames, loopFrames, 3, hissHz);
    for (auto& channel : padded) {
        std::fill(channel.end() - 240, channel.end(), 0.0f); // 5 ms of encoder padding
    }
    return {
        {"one_period", periodicNoise(loopFrames, loopFrames, 1, hissHz), false},
        {"cut_from_longer", periodicNoise(loopFrames * 13 / 10, loopFrames, 2, hissHz), true},
        {"padded_end", std::move(padded), true},
        // Two unrelated stretches of white noise join into white noise: nothing to hear.
        {"white_cut_from_longer", periodicNoise(loopFrames * 13 / 10, loopFrames, 4), false},
    };
}

class LoopSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(LoopSeam, IsHeardOnlyWhereTheLoopDoesNotGoOnFromItsEnd) {
    const auto judged = loopseam::judgeSeam(GetParam().loop, sampleRate);
    const auto& s = judged.seam;
    const auto& u = judged.usual;
    EXPECT_EQ(judged.heard(), GetParam().heard)
        << "level " << s.levelDb << " (" << u.levelDb << "), balance " << s.balanceDb << " ("
        << u.balanceDb << "), click " << s.clickDb << " (" << u.clickDb << "), step " << s.stepDb
        << " (" << u.stepDb << "), unexplained " << s.unexplainedDb << " (" << u.unexplainedDb
        << ")";
}

// Steady noise barely changes from one moment to the next, near the loop's start as anywhere: a
// measure that read past the start into nothing would make its usual value enormous, and then no
// seam would ever stand out.
TEST(LoopSeamMeasures, ChangeLittleInsideSteadyNoise) {
    const auto usual =
        loopseam::judgeSeam(periodicNoise(loopFrames, loopFrames, 5, hissHz), sampleRate).usual;
    EXPECT_LT(usual.levelDb, 3.0);
    EXPECT_LT(usual.balanceDb, 3.0);
    EXPECT_LT(usual.clickDb, 3.0);
    EXPECT_LT(usual.stepDb, 15.0); // the peak of two frames against an average
}

INSTANTIATE_TEST_SUITE_P(Known, LoopSeam, ::testing::ValuesIn(seamCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace

} // namespace velkin::test
