/*
 * Shows the controller's sleep timer to the screens and keeps the displayed time moving. State is
 * read from the timer at each call; the model itself owns just a ticker. A change in the timer
 * reaches timerChanged(), which announces the state and calls tick(); tick() announces the time
 * and sets the ticker for the next visible change, until the timer stops.
 */
#include "ui/models/sleep_timer_model.h"

#include "controller/sleep_timer.h"
#include "platform/failure.h"

namespace velkin {

namespace {

long long leftMs(const SleepTimer* timer) {
    return timer ? static_cast<long long>(timer->remaining().count()) : 0;
}

} // namespace

SleepTimerModel::SleepTimerModel(QObject* parent) : ControllerFollower(parent) {
    // tick() works out a new wait each time, so the ticker fires once per start. It is precise
    // because a coarse timer may fire some percent early, before the shown second has changed.
    ticker_.setSingleShot(true);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &SleepTimerModel::tick);
}

QMetaObject::Connection SleepTimerModel::listen(OndrelController& controller) {
    return connect(&controller.sleepTimer(), &SleepTimer::changed, this,
                   &SleepTimerModel::timerChanged);
}

SleepTimer* SleepTimerModel::timer() const {
    return controller() ? &controller()->sleepTimer() : nullptr;
}

bool SleepTimerModel::running() const {
    return timer() && timer()->running();
}

bool SleepTimerModel::fading() const {
    return timer() && timer()->fading();
}

int SleepTimerModel::lastChoiceMinutes() const {
    return timer() ? timer()->lastChoiceMinutes() : 30;
}

bool SleepTimerModel::quitsAtEnd() const {
    return timer() && timer()->quitsAtEnd();
}

int SleepTimerModel::secondsLeft() const {
    // Rounded up, so 1 ms left still shows 1 second: 1000 ms gives 1 and 1001 ms gives 2.
    return static_cast<int>((leftMs(timer()) + 999) / 1000);
}

int SleepTimerModel::minutesLeft() const {
    // Rounded up in the same way: 60000 ms gives 1 minute and 60001 ms gives 2.
    return static_cast<int>((leftMs(timer()) + 59999) / 60000);
}

QString SleepTimerModel::timeLeftText() const {
    const int seconds = secondsLeft();
    // Minutes within the hour, without padding, and seconds with two digits: 65 seconds give
    // "1:05".
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600) {
        return minutesAndSeconds;
    }
    // Behind an hour the minutes need two digits as well: 3665 seconds make "1:05" above, padded
    // to "01:05", and so "1:01:05".
    return QStringLiteral("%1:%2")
        .arg(seconds / 3600)
        .arg(minutesAndSeconds.rightJustified(5, '0'));
}

QString SleepTimerModel::lengthText(int minutes) {
    // Up to 90 the length stays in minutes, so 60 reads "60 min" and not "1 h".
    if (minutes <= 90) {
        return QStringLiteral("%1 min").arg(minutes);
    }
    if (minutes % 60 == 0) {
        return QStringLiteral("%1 h").arg(minutes / 60);
    }
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

void SleepTimerModel::start(int minutes) {
    if (SleepTimer* sleepTimer = timer()) {
        startReported("starting the sleep timer", sleepTimer->start(minutes));
    }
}

void SleepTimerModel::cancel() {
    if (SleepTimer* sleepTimer = timer()) {
        sleepTimer->cancel();
    }
}

void SleepTimerModel::setQuitsAtEnd(bool quits) {
    if (SleepTimer* sleepTimer = timer()) {
        startReported("saving the sleep timer's end", sleepTimer->setQuitsAtEnd(quits));
    }
}

void SleepTimerModel::timerChanged() {
    emit changed();
    tick();
}

void SleepTimerModel::tick() {
    emit ticked();
    const long long left = leftMs(timer());
    // With nothing left to count the ticker must stop, or it would go on waking each second.
    if (!running() || left <= 0) {
        ticker_.stop();
        return;
    }
    // Just past the moment the rounded-up second goes down.
    const long long intoSecond = left % 1000;
    // With 22340 ms left the display says 23; waiting 341 ms leaves 21999, which shows as 22. On a
    // full second, 22000 ms, the wait is 1001 ms. The extra millisecond is needed because exactly
    // 22000 still rounds to 22.
    ticker_.start(static_cast<int>(intoSecond == 0 ? 1000 : intoSecond) + 1);
}

} // namespace velkin
