#include "engine/pulse_events.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

namespace velkin::engine::pulse {

namespace {
// libpulse's own loops read a time whose microseconds carry this bit as a time on the
// monotonic clock (pa_context_rttime_restart hands them such times); any other time is a time
// of day, which a wall clock set back or forward would move. No public call makes one without
// a context, and a timer may be needed while there is none (waiting for the server).
constexpr suseconds_t kMonotonicClock = 1 << 30;
} // namespace

void restartTimer(pa_mainloop_api* api, pa_time_event* timer, std::chrono::microseconds delay) {
    timeval when{};
    pa_timeval_store(&when, pa_rtclock_now() + static_cast<pa_usec_t>(delay.count()));
    when.tv_usec |= kMonotonicClock;
    api->time_restart(timer, &when);
}

} // namespace velkin::engine::pulse
