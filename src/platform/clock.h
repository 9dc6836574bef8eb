#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace velkin {

// An alarm set on a Clock; destroying it before it rings cancels it.
class Alarm {
  public:
    virtual ~Alarm() = default;
};

// The time of the GUI thread: what a timer that runs for minutes or hours waits on.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // Calls `ring` once, on the GUI thread, when `at` has come (soon, when it already has).
    virtual std::unique_ptr<Alarm> alarmAt(TimePoint at, std::function<void()> ring) = 0;
};

} // namespace velkin
