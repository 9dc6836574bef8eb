// The soak run trusts this judgement to tell a leak from a board that merely changed size.

#include "memory_watch.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace velkin {
namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

struct Series {
    const char* name;
    // Per sample, in MiB: engine, bound, heap, rss. Samples come every 30 s.
    std::vector<std::array<std::size_t, 4>> figures;
    // The expected verdict: true when flatnessFailures should return nothing.
    bool flat;
};

// The channel count stays 0 in every sample, so the growth fit falls back to operations alone.
// With 300 operations per sample, a heap gaining 10 MiB each time shows as about 34950 bytes per
// operation.
std::vector<MemorySample> samplesOf(const Series& series) {
    std::vector<MemorySample> samples;
    for (std::size_t i = 0; i < series.figures.size(); ++i) {
        const auto& [engine, bound, heap, rss] = series.figures[i];
        MemorySample s;
        s.seconds = 30.0 * static_cast<double>(i);
        s.operations = 300 * i;
        s.engineBytes = engine * mebibyte;
        s.engineBound = bound * mebibyte;
        s.heapBytes = heap * mebibyte;
        s.rssBytes = rss * mebibyte;
        samples.push_back(s);
    }
    return samples;
}

class FlatnessTest : public testing::TestWithParam<Series> {};

// Each failing series trips one check only. The growing heap ends at 135 MiB resident, under its
// limit of 120 + 10 + 48 = 178, while the growing resident set reaches 240 with a flat heap. The
// board that grows and shrinks keeps 30 MiB outside the engine throughout, and its 175 MiB stays
// under 120 + 60 + 48 = 228. In the last series the samples lie at 0 and 30 s, both before the 60
// s mark.
TEST_P(FlatnessTest, JudgesTheSeries) {
    const auto failures = flatnessFailures(samplesOf(GetParam()), 60.0);
    EXPECT_EQ(failures.empty(), GetParam().flat) << (failures.empty() ? "" : failures.front());
}

// Warm-up covers the first two samples, which may grow freely.
INSTANTIATE_TEST_SUITE_P(
    Samples, FlatnessTest,
    testing::Values(Series{"Steady",
                           {{10, 20, 30, 100},
                            {10, 20, 40, 120},
                            {10, 20, 40, 120},
                            {10, 20, 41, 121},
                            {10, 20, 40, 120},
                            {10, 20, 40, 121}},
                           true},
                    Series{"BoardGrowsAndShrinks",
                           {{10, 20, 30, 100},
                            {10, 20, 40, 120},
                            {10, 20, 40, 120},
                            {60, 70, 90, 170},
                            {20, 30, 50, 170},
                            {60, 70, 90, 175}},
                           true},
                    Series{"HeapOutsideEngineKeepsGrowing",
                           {{10, 20, 30, 100},
                            {10, 20, 40, 120},
                            {10, 20, 40, 120},
                            {10, 20, 50, 125},
                            {10, 20, 60, 130},
                            {10, 20, 70, 135}},
                           false},
                    Series{"EngineAboveTheBoardsClips",
                           {{10, 20, 30, 100},
                            {10, 20, 40, 120},
                            {10, 20, 40, 120},
                            {30, 20, 60, 120},
                            {10, 20, 40, 120},
                            {10, 20, 40, 120}},
                           false},
                    Series{"ResidentSetKeepsGrowing",
                           {{10, 20, 30, 100},
                            {10, 20, 40, 120},
                            {10, 20, 40, 120},
                            {10, 20, 40, 160},
                            {10, 20, 40, 200},
                            {10, 20, 40, 240}},
                           false},
                    Series{"NothingAfterWarmUp", {{10, 20, 30, 100}, {10, 20, 40, 120}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct Growth {
    const char* name;
    // In bytes, to be held against heapGrowthLimitBytes, which is 48.
    double leakPerOperation;
    bool boardGrows; // from 2 channels to 20 over the run, rather than wandering
    bool flat;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const Growth& growth, std::ostream* out) {
    *out << growth.name;
}

// Ten minutes sampled every 2 s, as the soak does: operations come in uneven bursts, the
// board changes size, each channel holding heap of its own outside the engine, and every
// sample is off by up to 40 KiB of whatever was in flight.
std::vector<MemorySample> boardWithLeak(const Growth& growth) {
    // A fixed seed, so that a case sees the same series on each run and its verdict does not
    // flicker.
    std::mt19937 random(3);
    std::vector<MemorySample> samples;
    std::size_t operations = 0;
    std::size_t channels = 7;
    for (int i = 0; i <= 300; ++i) {
        operations += std::uniform_int_distribution<std::size_t>(5, 30)(random);
        // A step of -2 to +2. The arithmetic is unsigned, but channels is at least 2 here, so the
        // lowest result is 0, which the clamp lifts back to 2.
        const std::size_t wander = channels + random() % 5 - 2;
        // The growing board follows the sample index: at i = 150 it has 2 + 9 channels plus 0 to 2
        // of jitter, and the clamp holds it at 20 towards the end.
        channels = std::clamp<std::size_t>(
            growth.boardGrows ? 2 + i * 18 / 300 + random() % 3 : wander, 2, 20);
        MemorySample s;
        s.seconds = 2.0 * i;
        s.operations = operations;
        s.channels = channels;
        // The engine stays 1 MiB under its bound and the resident set moves only with the engine,
        // so neither of those checks can fire and the heap fit alone decides.
        s.engineBytes = channels * 3 * mebibyte;
        s.engineBound = s.engineBytes + mebibyte;
        // A board growing by 18 channels adds 360 KiB over some 5250 operations. Blamed on the
        // operations, that would be about 70 bytes each, over the limit without any leak, which is
        // why the fit must take the channel count into account.
        const double outside = 300 * 1024.0 + channels * 20 * 1024.0 +
                               std::uniform_real_distribution<double>(-40, 40)(random) * 1024 +
                               growth.leakPerOperation * static_cast<double>(operations);
        // The engine's share is added because the judgement subtracts it again, leaving just the
        // figure built above.
        s.heapBytes = s.engineBytes + static_cast<std::size_t>(outside);
        s.rssBytes = 100 * mebibyte + s.engineBytes;
        samples.push_back(s);
    }
    return samples;
}

class HeapGrowthTest : public testing::TestWithParam<Growth> {};

TEST_P(HeapGrowthTest, TellsALeakFromTheBoardsOwnHeap) {
    // Drops the first 60 of the 301 samples, a fifth of the run.
    const auto failures = flatnessFailures(boardWithLeak(GetParam()), 120.0);
    EXPECT_EQ(failures.empty(), GetParam().flat) << (failures.empty() ? "" : failures.front());
}

// The leaks lie well to either side of the limit of 48, so noise in the fit does not decide a
// verdict. The growing board appears both with and without a leak, to show that its own heap
// neither raises a false alarm nor hides a real one.
INSTANTIATE_TEST_SUITE_P(
    Leaks, HeapGrowthTest,
    testing::Values(Growth{"None", 0, false, true}, Growth{"NoneWhileTheBoardGrows", 0, true, true},
                    Growth{"EightBytesPerOperation", 8, false, true},
                    Growth{"HundredBytesPerOperation", 100, false, false},
                    Growth{"ThreeHundredBytesPerOperationWhileTheBoardGrows", 300, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin
