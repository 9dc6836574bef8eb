#include "pulse_events.h"

#include <pulse/timeval.h>

namespace velkin::engine::pulse {

void restartTimer(pa_mainloop_api* api, pa_time_event* timer, std::chrono::microseconds delay) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(delay.count()));
    api->time_restart(timer, &when);
}

} // namespace velkin::engine::pulse
