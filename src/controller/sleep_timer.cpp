/*
 * Runs the sleep timer on two alarms, one that starts the fade and one that ends the timer. A
 * timer runs exactly while `endsAt_` is set; the alarms are derived from it and are set anew
 * whenever it moves. `levelLowered_` outlives the timer, so that the first resume after the end
 * can bring the mix back to full level. Changes are announced before the store is awaited, so
 * listeners don't wait for a save.
 */
#include "controller/sleep_timer.h"

#include "controller/listening_settings.h"
#include "controller/ondrel_controller.h"
#include "controller/stored_value.h"
#include "platform/failure.h"

#include <algorithm>

namespace velkin {

using std::chrono::milliseconds;

SleepTimer::SleepTimer(OndrelController& controller, Platform platform)
    : controller_(controller), platform_(platform) {
    // Qt drops this connection when either object goes, but `controller_` is a plain reference, so
    // the controller must outlive the timer.
    connect(&controller, &OndrelController::pausedChanged, this, &SleepTimer::boardPausedChanged);
}

SleepTimer::~SleepTimer() = default;

milliseconds SleepTimer::remaining() const {
    if (!endsAt_) {
        return milliseconds(0);
    }
    // Rounded up, so a running timer with 0.4 ms left says 1 ms, not zero. Once the end has
    // passed, while its alarm is still due, the difference is negative and becomes zero.
    const auto left = std::chrono::ceil<milliseconds>(*endsAt_ - platform_.clock.now());
    return std::max(left, milliseconds(0));
}

void SleepTimer::restore(const PreferencesStore& store) {
    if (const auto saved = readSavedInt(store, sleepTimerMinutesKey)) {
        lastChoice_ = timerMinutesFrom(*saved).value_or(lastChoice_);
    }
    if (const auto saved = readSavedInt(store, sleepTimerQuitsKey)) {
        quitsAtEnd_ = flagFrom(*saved).value_or(quitsAtEnd_);
    }
}

QCoro::Task<> SleepTimer::start(int minutes) {
    minutes = std::clamp(minutes, shortestTimerMinutes, longestTimerMinutes);
    const Clock::TimePoint now = platform_.clock.now();
    const Clock::TimePoint latest = now + std::chrono::minutes(longestTimerMinutes);
    // `startedAt_` stays at the first start. With 700 minutes left, adding 30 gives 730, which is
    // cut to 720 from now.
    if (endsAt_) {
        endsAt_ = std::min(*endsAt_ + std::chrono::minutes(minutes), latest);
    } else {
        startedAt_ = now;
        endsAt_ = now + std::chrono::minutes(minutes);
    }
    // The extension puts the end at least a minute off again, so the fade under way is called off
    // and schedule() sets a later one.
    if (fading_) {
        fading_ = false;
        restoreLevel(cancelledFadeReturn);
    }
    schedule();
    lastChoice_ = minutes;
    emit changed();
    // As the choice is when the store is there, like every save.
    PreferencesStore* store = co_await platform_.stores.obtainStore();
    co_await store->writeInt(sleepTimerMinutesKey, lastChoice_);
}

// After the timer has ended this does nothing, so it doesn't raise a level that the fade lowered;
// that waits for the board to resume.
void SleepTimer::cancel() {
    if (!endsAt_) {
        return;
    }
    fadeAlarm_.reset();
    endAlarm_.reset();
    startedAt_.reset();
    endsAt_.reset();
    if (fading_) {
        fading_ = false;
        restoreLevel(cancelledFadeReturn);
    }
    emit changed();
}

QCoro::Task<> SleepTimer::setQuitsAtEnd(bool quits) {
    quitsAtEnd_ = quits;
    emit changed();
    PreferencesStore* store = co_await platform_.stores.obtainStore();
    co_await store->writeInt(sleepTimerQuitsKey, quitsAtEnd_ ? 1 : 0);
}

void SleepTimer::dispose() {
    fadeAlarm_.reset();
    endAlarm_.reset();
}

// Needs a running timer, as both times are read without a check. For 20 minutes it is the longest
// fade, 30 s.
milliseconds SleepTimer::fadeLength() const {
    const auto whole = std::chrono::duration_cast<milliseconds>(*endsAt_ - *startedAt_);
    return std::min<milliseconds>(whole, longestFade);
}

// Assigning replaces the alarms of an earlier call. A 10 minute timer begins its fade at 9:30 and
// ends at 10:00.
void SleepTimer::schedule() {
    fadeAlarm_ = platform_.clock.alarmAt(*endsAt_ - fadeLength(), [this] { beginFade(); });
    endAlarm_ = platform_.clock.alarmAt(*endsAt_, [this] { end(); });
}

// Over what is left until the end, which is the fade's length unless the alarm rang late.
void SleepTimer::beginFade() {
    fading_ = true;
    levelLowered_ = true;
    fadeOverWhatIsLeft();
    emit changed();
}

void SleepTimer::fadeOverWhatIsLeft() {
    // For a 30 s fade the lead is 500 ms, so the mix falls silent after 29.5 s. Half the fade caps
    // the lead for short ones, and an alarm later than the lead allows gives a fade of zero
    // length, not a negative one.
    const milliseconds lead = std::min(silentBeforeEnd, fadeLength() / 2);
    platform_.mix.fadeTo(0.0, std::max(remaining() - lead, milliseconds(0)));
}

// The state is cleared before the signal, so listeners already see no timer running.
// `levelLowered_` is left set on purpose for boardPausedChanged.
void SleepTimer::end() {
    fadeAlarm_.reset();
    endAlarm_.reset();
    startedAt_.reset();
    endsAt_.reset();
    fading_ = false;
    emit changed();
    if (quitsAtEnd_) {
        emit quitRequested();
        return;
    }
    // Not awaited, since an alarm calls this plain function: the task is handed over with a text
    // that says what was being done.
    startReported("pausing the board at the end of the sleep timer", controller_.pauseAll());
}

// The fade went on while the board was paused, or stood still while the output slept: from
// wherever it is, it now takes the time that is left. After the end, the level comes back
// before any player plays again.
void SleepTimer::boardPausedChanged() {
    if (controller_.paused() || !levelLowered_) {
        return;
    }
    if (fading_) {
        fadeOverWhatIsLeft();
        return;
    }
    restoreLevel(resumedFadeReturn);
}

// The flag goes down first, so later resumes leave the level alone until another fade begins.
void SleepTimer::restoreLevel(milliseconds over) {
    levelLowered_ = false;
    platform_.mix.fadeTo(1.0, over);
}

} // namespace velkin
