/*
 * Records mix requests at once, without gates, and runs a manual clock for timed work. The clock
 * keeps pending alarms in a map keyed by a rising number; the handle given to the caller holds
 * only that number, and destroying it cancels the alarm.
 */
#include "fake_mix.h"

#include <algorithm>

namespace velkin {

void FakeMixControls::setMasterVolume(double gain) {
    steps_.record(QStringLiteral("mix.setMasterVolume(%1)").arg(stepNumber(gain)));
    masterVolume_ = gain;
}

void FakeMixControls::fadeTo(double level, std::chrono::milliseconds duration) {
    steps_.record(QStringLiteral("mix.fadeTo(%1, %2 ms)")
                      .arg(stepNumber(level))
                      .arg(static_cast<qint64>(duration.count())));
    fadeLevel_ = level;
    fadeDuration_ = duration;
}

void FakeMixControls::setVariation(bool vary) {
    steps_.record(QStringLiteral("mix.setVariation(%1)").arg(vary ? "true" : "false"));
    variation_ = vary;
}

class FakeClock::FakeAlarm : public Alarm {
  public:
    FakeAlarm(FakeClock& clock, std::uint64_t number) : clock_(clock), number_(number) {}
    // Erasing by number does nothing if the alarm has already rung. The handle refers to the
    // clock, so it must not outlive it.
    ~FakeAlarm() override { clock_.alarms_.erase(number_); }

  private:
    FakeClock& clock_;
    std::uint64_t number_;
};

std::unique_ptr<Alarm> FakeClock::alarmAt(TimePoint at, std::function<void()> ring) {
    const std::uint64_t number = nextAlarm_++;
    // A time already past is raised to the present, so such an alarm rings on the next advance,
    // even one of zero, and the clock never steps back.
    alarms_.emplace(number, Pending{std::max(at, now_), std::move(ring)});
    return std::make_unique<FakeAlarm>(*this, number);
}

void FakeClock::advance(std::chrono::milliseconds by) {
    const TimePoint until = now_ + by;
    for (;;) {
        // Earliest time first; among equal times the one set first (the lower number).
        auto next =
            std::min_element(alarms_.begin(), alarms_.end(), [](const auto& a, const auto& b) {
                return a.second.at < b.second.at;
            });
        if (next == alarms_.end() || next->second.at > until) {
            break;
        }
        now_ = next->second.at;
        std::function<void()> ring = std::move(next->second.ring);
        // The entry is removed before ringing because the callback may set or cancel alarms. The
        // search then starts afresh, so an alarm set by a callback also rings in this advance if
        // it falls due by `until`.
        alarms_.erase(next);
        ring();
    }
    now_ = until;
}

} // namespace velkin
