#pragma once

#include "clock.h"
#include "fake_steps.h"
#include "mix_controls.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace velkin {

// Logs "mix.setMasterVolume(0.5)", "mix.fadeTo(0, 30000 ms)" and "mix.setVariation(false)";
// keeps what was asked last.
class FakeMixControls : public MixControls {
  public:
    explicit FakeMixControls(FakeSteps& steps) : _steps(steps) {}

    void setMasterVolume(double gain) override;
    void fadeTo(double level, std::chrono::milliseconds duration) override;
    void setVariation(bool vary) override;

    double masterVolume() const { return _masterVolume; }
    // The level the last fade heads for, and over how long.
    double fadeLevel() const { return _fadeLevel; }
    std::chrono::milliseconds fadeDuration() const { return _fadeDuration; }
    bool variation() const { return _variation; }

  private:
    FakeSteps& _steps;
    double _masterVolume = 1.0;
    double _fadeLevel = 1.0;
    std::chrono::milliseconds _fadeDuration{0};
    bool _variation = true;
};

// A clock that moves only when the test says. Alarms ring inside advance(), in the order
// of their times (alarms of the same time in the order they were set), each with now() at
// its own time.
class FakeClock : public Clock {
  public:
    TimePoint now() const override { return _now; }
    std::unique_ptr<Alarm> alarmAt(TimePoint at, std::function<void()> ring) override;

    void advance(std::chrono::milliseconds by);
    // Alarms set and not yet rung nor cancelled.
    std::size_t pendingAlarms() const { return _alarms.size(); }

  private:
    class FakeAlarm;
    struct Pending {
        TimePoint at;
        std::function<void()> ring;
    };

    TimePoint _now{std::chrono::hours(1000)};
    std::uint64_t _nextAlarm = 0;
    std::map<std::uint64_t, Pending> _alarms;
};

} // namespace velkin
