// The soak run trusts this judgement to tell a leak from a board that merely changed size.

#include "memory_watch.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velkin {
namespace {

constexpr std::size_t mebibyte = 1024 * 1024;

struct Series {
    const char* name;
    // Per sample, in MiB: engine, bound, heap, rss. Samples come every 30 s.
    std::vector<std::array<std::size_t, 4>> figures;
    bool flat;
};

std::vector<MemorySample> samplesOf(const Series& series) {
    std::vector<MemorySample> samples;
    for (std::size_t i = 0; i < series.figures.size(); ++i) {
        const auto& [engine, bound, heap, rss] = series.figures[i];
        MemorySample s;
        s.seconds = 30.0 * static_cast<double>(i);
        s.engineBytes = engine * mebibyte;
        s.engineBound = bound * mebibyte;
        s.heapBytes = heap * mebibyte;
        s.rssBytes = rss * mebibyte;
        samples.push_back(s);
    }
    return samples;
}

class FlatnessTest : public testing::TestWithParam<Series> {};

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

} // namespace
} // namespace velkin
