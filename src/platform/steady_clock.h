#pragma once

#include "platform/clock.h"

namespace velkin {

// The machine's monotonic clock, with alarms on the GUI thread's event loop.
class SteadyClock : public Clock {
  public:
    TimePoint now() const override;
    std::unique_ptr<Alarm> alarmAt(TimePoint at, std::function<void()> ring) override;
};

} // namespace velkin
