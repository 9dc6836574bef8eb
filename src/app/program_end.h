#pragma once

#include "app/termination_signals.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

namespace velkin {

// The one way the running program ends. Closing the window and SIGTERM, SIGINT or SIGHUP
// all come here: input stops at once (the windows go, and `ending` tells anything else that
// starts operations), every operation already in flight runs to its end so that its saves
// are durable, then the last save runs (see setLastSave), and the event loop quits with
// status 0. Should the last save fail, standard error says what could not be saved and the
// status is 1. Signals that come once the end has begun change nothing. Tearing down the
// shell after that disposes the controller, once.
//
// Bounded: operations still running after `patience` are given up, named on standard
// error, and the loop quits with status 1. Should the tear-down after the loop hang too (a
// disk that never answers) or take long (the window of a huge board), a watchdog ends the
// process `grace` later, with the status the loop quit with.
class ProgramEnd : public QObject {
    Q_OBJECT

  public:
    explicit ProgramEnd(std::chrono::milliseconds patience = std::chrono::seconds(3),
                        std::chrono::milliseconds grace = std::chrono::seconds(2),
                        QObject* parent = nullptr);

    // What makes sure, once no operation is left, that every change is on disk: completes
    // when it is, fails when it cannot be.
    void setLastSave(std::function<QCoro::Task<>()> lastSave) { lastSave_ = std::move(lastSave); }

    // A second call, or a second signal, changes nothing.
    void begin(const QString& reason);
    bool isEnding() const { return ending_; }

  signals:
    // From here on nothing may start new operations.
    void ending(const QString& reason);

  private:
    void stopInput();
    void quitWhenIdle();
    void giveUp();
    void quit(int status);
    QCoro::Task<> runLastSave();

    std::chrono::milliseconds patience_;
    std::chrono::milliseconds grace_;
    TerminationSignals signals_;
    QTimer deadline_;
    std::function<QCoro::Task<>()> lastSave_;
    bool lastSaveStarted_ = false;
    // Why the last save failed; empty while it did not.
    std::string unsaved_;
    bool ending_ = false;
    bool quitting_ = false;
};

} // namespace velkin
