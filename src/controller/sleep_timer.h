#pragma once

#include "platform/clock.h"
#include "platform/platform.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace velkin {

class OndrelController;

// Ends the mix after a chosen time: over the last half minute (or the whole length, if
// shorter) the whole mix fades out, then the board pauses as pause-all pauses it, every
// volume kept and nothing saved; or, when asked, the program ends its normal way instead.
// Resuming the board afterwards plays it at full level again. A running timer belongs to
// this run only; the length last chosen, and whether the end quits, are saved.
//
// The fade runs in the audio engine over its whole length, apart from the master volume;
// here only its start and its end are timed, on the platform's clock.
class SleepTimer : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::seconds longestFade{30};
    // The fade reaches silence this long before the end: the output's clock may run a
    // little slower than the machine's (one to two percent, seen with SDL's disk driver), and
    // the fade is timed by the output.
    static constexpr std::chrono::milliseconds silentBeforeEnd{500};
    // How fast the level comes back when the timer is called off while the mix fades.
    static constexpr std::chrono::milliseconds cancelledFadeReturn{1000};
    // How fast it comes back when the board resumes after the timer ended: the players fade
    // in at the same time, so the mix starts from silence either way.
    static constexpr std::chrono::milliseconds resumedFadeReturn{50};

    SleepTimer(OndrelController& controller, Platform platform);
    ~SleepTimer() override;

    bool running() const { return endsAt_.has_value(); }
    // Whether the mix is fading out towards the end.
    bool fading() const { return fading_; }
    // What is left of the running timer; zero when none runs.
    std::chrono::milliseconds remaining() const;
    // The length last chosen, in minutes (30 until one is).
    int lastChoiceMinutes() const { return lastChoice_; }
    bool quitsAtEnd() const { return quitsAtEnd_; }

    // At start, before the board plays: the saved choice and the quit option.
    void restore(const PreferencesStore& store);

    // Starts the timer, or adds `minutes` to a running one (up to the longest length from
    // now); remembers the choice. Minutes outside 1..720 are brought into it.
    QCoro::Task<> start(int minutes);
    // Calls a running timer off; a mix that has begun fading comes back to full level.
    void cancel();
    QCoro::Task<> setQuitsAtEnd(bool quits);
    // No alarm rings after this.
    void dispose();

  signals:
    // Started, extended, cancelled, began fading, or ended.
    void changed();
    // The timer ended and the program should end its normal way.
    void quitRequested();

  private:
    void schedule();
    void beginFade();
    void fadeOverWhatIsLeft();
    void end();
    void boardPausedChanged();
    void restoreLevel(std::chrono::milliseconds over);
    std::chrono::milliseconds fadeLength() const;

    OndrelController& controller_;
    Platform platform_;
    std::optional<Clock::TimePoint> startedAt_;
    std::optional<Clock::TimePoint> endsAt_;
    bool fading_ = false;
    // The mix's level is on its way down or down, and comes back once the board plays again.
    bool levelLowered_ = false;
    int lastChoice_ = 30;
    bool quitsAtEnd_ = false;
    std::unique_ptr<Alarm> fadeAlarm_;
    std::unique_ptr<Alarm> endAlarm_;
};

} // namespace velkin
