#include "platform/steady_clock.h"

#include <QTimer>
#include <algorithm>

namespace velkin {

namespace {

class TimerAlarm : public Alarm {
  public:
    TimerAlarm(std::chrono::milliseconds after, std::function<void()> ring) {
        timer_.setSingleShot(true);
        // A coarse timer may ring up to 5 % late: a minute of a sleep timer, three seconds.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(ring));
        timer_.start(after);
    }

  private:
    QTimer timer_;
};

} // namespace

Clock::TimePoint SteadyClock::now() const {
    return std::chrono::steady_clock::now();
}

std::unique_ptr<Alarm> SteadyClock::alarmAt(TimePoint at, std::function<void()> ring) {
    // Rounded up, so that the alarm never rings before its time.
    const auto after = std::chrono::ceil<std::chrono::milliseconds>(at - now());
    return std::make_unique<TimerAlarm>(std::max(after, std::chrono::milliseconds(0)),
                                        std::move(ring));
}

} // namespace velkin
