#include "app/program_end.h"

#include "platform/failure.h"
#include "platform/operations_in_flight.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace velkin {

namespace {

// The status the event loop was told to quit with; -1 until then. Read by the watchdog.
std::atomic<int> quitStatus{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void say(const char* message, std::size_t length) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, length);
}

// Runs on its own thread while everything else is being torn down, so it touches nothing
// but an atomic, write() and _exit(). Once every change is saved, only the tear-down is
// left (a huge board's window takes a while to destroy): that is not a failure.
void armWatchdog(std::chrono::milliseconds after) {
    std::thread([after] {
        std::this_thread::sleep_for(after);
        if (quitStatus.load() == 0) {
            static constexpr char message[] = "velkin-mixer: every change is saved; tearing "
                                              "down took too long, stopping it now\n";
            say(message, sizeof message - 1);
            ::_exit(0);
        }
        static constexpr char message[] =
            "velkin-mixer: the program did not finish ending in time; stopping it now\n";
        say(message, sizeof message - 1);
        ::_exit(1);
    }).detach();
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

} // namespace

ProgramEnd::ProgramEnd(std::chrono::milliseconds patience, std::chrono::milliseconds grace,
                       QObject* parent)
    : QObject(parent), patience_(patience), grace_(grace) {
    connect(&signals_, &TerminationSignals::received, this,
            [this](int signalNumber) { begin(QString::fromLatin1(signalName(signalNumber))); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Closing the window must not end the loop behind our back.
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::lastWindowClosed, this,
                [this] { begin(QStringLiteral("the window was closed")); });
    }
    // Queued: the operation that just finished may still be on its way out.
    connect(&OperationsInFlight::instance(), &OperationsInFlight::drained, this,
            &ProgramEnd::quitWhenIdle, Qt::QueuedConnection);
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &ProgramEnd::giveUp);
}

void ProgramEnd::begin(const QString& reason) {
    if (ending_) {
        return;
    }
    ending_ = true;
    signals_.ignoreFromNowOn();
    armWatchdog(patience_ + grace_);
    stopInput();
    emit ending(reason);
    deadline_.start(patience_);
    // Not at once: whatever handles the same event (a closing window) may still start an
    // operation, and it is let finish too.
    QMetaObject::invokeMethod(this, &ProgramEnd::quitWhenIdle, Qt::QueuedConnection);
}

void ProgramEnd::stopInput() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        window->hide();
    }
}

void ProgramEnd::quitWhenIdle() {
    if (!ending_ || !OperationsInFlight::instance().empty()) {
        return;
    }
    if (lastSave_ && !lastSaveStarted_) {
        lastSaveStarted_ = true;
        runLastSave(); // in flight until it is done, which brings us back here
        return;
    }
    if (!unsaved_.empty()) {
        std::fprintf(stderr, "velkin-mixer: the last changes could not be saved: %s\n",
                     unsaved_.c_str());
        std::fflush(stderr);
        quit(1);
        return;
    }
    quit(0);
}

QCoro::Task<> ProgramEnd::runLastSave() {
    const OperationsInFlight::Ticket inFlight(OperationsInFlight::instance(),
                                              "saving the last changes");
    try {
        co_await lastSave_();
    } catch (...) {
        unsaved_ = describeFailure(std::current_exception());
    }
}

void ProgramEnd::giveUp() {
    if (OperationsInFlight::instance().empty()) {
        quitWhenIdle(); // the last one finished just now
        return;
    }
    const std::string names = joined(OperationsInFlight::instance().names());
    std::fprintf(stderr,
                 "velkin-mixer: gave up waiting for operations still running after %lld ms: %s; "
                 "their changes may not be saved\n",
                 static_cast<long long>(patience_.count()), names.c_str());
    std::fflush(stderr);
    quit(1);
}

void ProgramEnd::quit(int status) {
    if (quitting_) {
        return;
    }
    quitting_ = true;
    deadline_.stop();
    quitStatus.store(status);
    QCoreApplication::exit(status);
}

} // namespace velkin
