// The output's timers (the rewrite waiting its turn, the next try to reach the server) are due
// by the monotonic clock: a wall clock set back meanwhile neither delays nor blocks them.
#include "engine/pulse_events.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <pulse/mainloop.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;

// An event loop that reads timers as libpulse's own do: a time carrying the monotonic bit
// (1 << 30 in its microseconds) as a time on the monotonic clock, any other as a time of day,
// taken to the monotonic clock by the wall clock as it reads when the timer starts. Here the
// wall clock reads an hour early: it was set back just after whoever armed the timer read it.
struct SteppedBackLoop {
    static inline std::optional<pa_usec_t> due;

    static void restart(pa_time_event*, const timeval* when) {
        timeval t = *when;
        if ((t.tv_usec & (1 << 30)) != 0) {
            t.tv_usec &= ~(1 << 30);
            due = pa_timeval_load(&t);
            return;
        }
        timeval wallNow{};
        pa_gettimeofday(&wallNow);
        const auto wallNowUs = static_cast<std::int64_t>(pa_timeval_load(&wallNow)) -
                               std::chrono::microseconds(1h).count();
        due = pa_rtclock_now() + (static_cast<std::int64_t>(pa_timeval_load(&t)) - wallNowUs);
    }
};

TEST(PulseTimer, IsDueByTheMonotonicClockWhateverTheWallClockDoes) {
    pa_mainloop_api api{};
    api.time_restart = &SteppedBackLoop::restart;
    const pa_usec_t before = pa_rtclock_now();
    pulse::restartTimer(&api, nullptr, 100ms);
    const pa_usec_t after = pa_rtclock_now();
    ASSERT_TRUE(SteppedBackLoop::due);
    EXPECT_GE(*SteppedBackLoop::due, before + 100000);
    EXPECT_LE(*SteppedBackLoop::due, after + 100000)
        << "late by " << (*SteppedBackLoop::due - after) / 1000000 << " s";
}

// And libpulse's loops read it so: the timer fires after its delay, not at once nor never.
TEST(PulseTimer, FiresAfterItsDelayInLibpulsesLoop) {
    pa_mainloop* loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(loop);
    pa_time_event* timer = api->time_new(
        api, nullptr,
        [](pa_mainloop_api* a, pa_time_event*, const timeval*, void*) { a->quit(a, 0); }, nullptr);
    const pa_usec_t start = pa_rtclock_now();
    pulse::restartTimer(api, timer, 50ms);
    // A timer that never fires ends the wait at 5 s.
    timeval giveUp{};
    pa_timeval_add(pa_gettimeofday(&giveUp), 5000000);
    pa_time_event* limit = api->time_new(
        api, &giveUp,
        [](pa_mainloop_api* a, pa_time_event*, const timeval*, void*) { a->quit(a, 1); }, nullptr);
    int result = -1;
    pa_mainloop_run(loop, &result);
    const pa_usec_t took = pa_rtclock_now() - start;
    api->time_free(timer);
    api->time_free(limit);
    pa_mainloop_free(loop);
    EXPECT_EQ(result, 0) << "the timer never fired";
    EXPECT_GE(took, 50000u);
}

} // namespace
} // namespace velkin::engine
