#pragma once

#include "fake_steps.h"
#include "platform/clock.h"
#include "platform/mix_controls.h"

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
    explicit FakeMixControls(FakeSteps& steps) : steps_(steps) {}

    void setMasterVolume(double gain) override;
    void fadeTo(double level, std::chrono::milliseconds duration) override;
    void setVariation(bool vary) override;

    double masterVolume() const { return masterVolume_; }
    // The level the last fade heads for, and over how long.
    double fadeLevel() const { return fadeLevel_; }
    std::chrono::milliseconds fadeDuration() const { return fadeDuration_; }
    bool variation() const { return variation_; }

  private:
    FakeSteps& steps_;
    double masterVolume_ = 1.0;
    double fadeLevel_ = 1.0;
    std::chrono::milliseconds fadeDuration_{0};
    bool variation_ = true;
};

// A clock that moves only when the test says. Alarms ring inside advance(), in the order
// of their times (alarms of the same time in the order they were set), each with now() at
// its own time.
class FakeClock : public Clock {
  public:
    TimePoint now() const override { return now_; }
    std::unique_ptr<Alarm> alarmAt(TimePoint at, std::function<void()> ring) override;

    void advance(std::chrono::milliseconds by);
    // Alarms set and not yet rung nor cancelled.
    std::size_t pendingAlarms() const { return alarms_.size(); }

  private:
    class FakeAlarm;
    struct Pending {
        TimePoint at;
        std::function<void()> ring;
    };

    TimePoint now_{std::chrono::hours(1000)};
    std::uint64_t nextAlarm_ = 0;
    std::map<std::uint64_t, Pending> alarms_;
};

} // namespace velkin
