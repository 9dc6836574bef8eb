/*
 * Records what is asked of the mix and keeps time by hand, so tests need no real waiting. Pending
 * alarms sit in a map under rising numbers; advance() rings those that fall due, and destroying an
 * Alarm cancels it.
 */
#include "fake_mix.h"

#include <algorithm>

namespace velkin {

void FakeMixControls::setMasterVolume(double gain) {
    _steps.record(QStringLiteral("mix.setMasterVolume(%1)").arg(stepNumber(gain)));
    _masterVolume = gain;
}

void FakeMixControls::fadeTo(double level, std::chrono::milliseconds duration) {
    _steps.record(QStringLiteral("mix.fadeTo(%1, %2 ms)")
                      .arg(stepNumber(level))
                      .arg(static_cast<qint64>(duration.count())));
    _fadeLevel = level;
    _fadeDuration = duration;
}

void FakeMixControls::setVariation(bool vary) {
    _steps.record(QStringLiteral("mix.setVariation(%1)").arg(vary ? "true" : "false"));
    _variation = vary;
}

class FakeClock::FakeAlarm : public Alarm {
  public:
    FakeAlarm(FakeClock& clock, std::uint64_t number) : _clock(clock), _number(number) {}
    // Erasing a number that has already rung does nothing. The clock must outlive its alarms.
    ~FakeAlarm() override { _clock._alarms.erase(_number); }

  private:
    FakeClock& _clock;
    std::uint64_t _number;
};

std::unique_ptr<Alarm> FakeClock::alarmAt(TimePoint at, std::function<void()> ring) {
    const std::uint64_t number = _nextAlarm++;
    // A time already past becomes now, so advance() does not turn the clock back.
    _alarms.emplace(number, Pending{std::max(at, _now), std::move(ring)});
    return std::make_unique<FakeAlarm>(*this, number);
}

void FakeClock::advance(std::chrono::milliseconds by) {
    const TimePoint until = _now + by;
    for (;;) {
        // Earliest time first; among equal times the one set first (the lower number).
        auto next =
            std::min_element(_alarms.begin(), _alarms.end(), [](const auto& a, const auto& b) {
                return a.second.at < b.second.at;
            });
        if (next == _alarms.end() || next->second.at > until) {
            break;
        }
        _now = next->second.at;
        // Taken out and erased before the call, since ring may itself set or cancel alarms. One
        // set for a time within until still rings in this advance().
        std::function<void()> ring = std::move(next->second.ring);
        _alarms.erase(next);
        ring();
    }
    _now = until;
}

} // namespace velkin
