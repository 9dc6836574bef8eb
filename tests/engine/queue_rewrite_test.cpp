// Where a rewrite of the PulseAudio stream's queue starts, how much of the queue it renders
// again, when it is heard, and how long a rewrite asked for too soon waits.
#include "engine/pulse_stream.h"
#include "engine/queue_rewriter.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velkin::engine {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr microseconds kMargin = milliseconds(30);

// Bytes of `ms` milliseconds at `rate`.
constexpr std::int64_t at(int rate, int ms) {
    return static_cast<std::int64_t>(rate) * ms / 1000 * static_cast<std::int64_t>(kFrameBytes);
}

struct PlanCase {
    std::string name;
    int rate;
    QueuePosition position;
    std::int64_t heard;
    std::size_t frames;
};

void PrintTo(const PlanCase& c, std::ostream* out) {
    *out << c.name;
}

class PlanRewrite : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanRewrite, StartsTheMarginAfterWhatIsHeardAndEndsWhereTheQueueEnds) {
    const PlanCase& c = GetParam();
    const RewritePlan plan = planRewrite(c.position, c.rate, kMargin);
    EXPECT_EQ(plan.heard, c.heard);
    EXPECT_EQ(plan.frames, c.frames);
}

constexpr std::int64_t kRead = 8'000'000;

// The server has taken kRead bytes, of which the device holds 300 ms; `queuedMs` more wait
// in the queue, and the answer is `ageMs` old.
QueuePosition position(int rate, int queuedMs, int ageMs, std::int64_t extraBytes = 0) {
    return {kRead, kRead + at(rate, queuedMs) + extraBytes, milliseconds(300), milliseconds(ageMs)};
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PlanRewrite,
    ::testing::Values(
        // 370 ms from 30 ms after what is heard.
        PlanCase{"queued_100_ms", 48000, position(48000, 100, 0), kRead - at(48000, 300),
                 48000 * 370 / 1000},
        // What the device played since the server answered is not rewritten.
        PlanCase{"answer_10_ms_old", 48000, position(48000, 100, 10), kRead - at(48000, 290),
                 48000 * 360 / 1000},
        PlanCase{"at_44100_hz", 44100, position(44100, 100, 0), kRead - at(44100, 300),
                 44100 * 370 / 1000},
        // A part of a frame beyond the margin is not a frame to render.
        PlanCase{"part_of_a_frame_beyond_the_margin", 48000, position(48000, -270, 0, 8 * 5 + 3),
                 kRead - at(48000, 300), 5},
        PlanCase{"nothing_beyond_the_margin", 48000, position(48000, -270, 0),
                 kRead - at(48000, 300), 0},
        // An answer so old that the device has played past the end of the queue.
        PlanCase{"played_past_the_end", 48000, position(48000, 100, 500), kRead + at(48000, 200),
                 0}),
    [](const auto& info) { return info.param.name; });

// A rewrite that renders again all that was planned is heard the margin after the answer;
// one the mixer could go back less far for starts later, by what it could not reach.
TEST(UntilRewriteHeard, IsTheMarginForAWholeRewriteAndLaterForAShorterOne) {
    const QueuePosition where = position(48000, 100, 10);
    const RewritePlan plan = planRewrite(where, 48000, kMargin);
    ASSERT_GT(plan.frames, 48000u / 10);
    EXPECT_EQ(untilRewriteHeard(where, plan, plan.frames, 48000), kMargin);
    EXPECT_EQ(untilRewriteHeard(where, plan, plan.frames - 48000 / 10, 48000),
              kMargin + milliseconds(100));
}

struct WaitCase {
    std::string name;
    microseconds sinceLast;
    bool answerPending;
    std::optional<microseconds> wait;
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.name;
}

class RewriteWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RewriteWait, StartsAtOnceOnlyOnceTheLastIsAnsweredAndSpacedEnough) {
    const WaitCase& c = GetParam();
    EXPECT_EQ(rewriteWait(c.sinceLast, c.answerPending, milliseconds(100)), c.wait);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RewriteWait,
    ::testing::Values(WaitCase{"long_after_the_last", milliseconds(5000), false, std::nullopt},
                      WaitCase{"just_spaced_enough", milliseconds(100), false, std::nullopt},
                      WaitCase{"too_soon", milliseconds(40), false, milliseconds(60)},
                      WaitCase{"too_soon_and_unanswered", milliseconds(40), true, milliseconds(60)},
                      // Still waiting for the server: try again a spacing later.
                      WaitCase{"spaced_but_unanswered", milliseconds(150), true,
                               milliseconds(100)}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace velkin::engine
