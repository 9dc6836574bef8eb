/*
 * Checks what startReported writes to standard error for a task still suspended when it is
 * started: one line with the action, the step and the cause if the held step fails, nothing if it
 * is released.
 */
#include "fake_steps.h"
#include "platform/failure.h"

#include <gtest/gtest.h>

namespace velkin {
namespace {

QCoro::Task<> heldThenFailing(FakeSteps& steps) {
    co_await steps.step("p1.setSource(assets/audio/none.wav)");
}

TEST(StartReported, AFailureLaterInTheTaskIsReportedOnce) {
    FakeSteps steps;
    auto gate = steps.holdNext("p1.setSource");
    testing::internal::CaptureStderr();
    startReported("changing the sound", heldThenFailing(steps));
    const std::string beforeFailure = testing::internal::GetCapturedStderr();
    EXPECT_EQ(beforeFailure, "");

    // A second capture keeps the two phases apart: the first shows that nothing is written while
    // the step is held.
    testing::internal::CaptureStderr();
    gate->fail("no such file");
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "velkin-mixer: changing the sound failed: "
                      "p1.setSource(assets/audio/none.wav): no such file\n");
}

TEST(StartReported, ASuccessReportsNothing) {
    FakeSteps steps;
    auto gate = steps.holdNext("p1.setSource");
    testing::internal::CaptureStderr();
    startReported("changing the sound", heldThenFailing(steps));
    gate->release();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
} // namespace velkin
