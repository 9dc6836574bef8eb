/*
 * Carries a signal from its handler to the event loop through a socket pair. The handler writes
 * one byte, the notifier wakes, and takeDelivered() emits received() for each byte read. The
 * handler finds the socket only through deliveryEnd, so the constructor fills that before it
 * installs the handlers, and the destructor clears it after putting the old ones back.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velkin {

namespace {

std::atomic<int> deliveryEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

extern "C" void deliverSignal(int signalNumber) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Non-blocking: should the socket ever be full, the signal is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(deliveryEnd.load(), &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    // Both ends are non-blocking: a write cannot stall the handler, and the read loop in
    // takeDelivered() can find the socket empty and stop.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::runtime_error(std::string("cannot watch for signals: ") + std::strerror(errno));
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    deliveryEnd.store(writeEnd_);
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::takeDelivered);

    struct sigaction action {};
    action.sa_handler = deliverSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        ::sigaction(handled[i], &action, &previous_[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    // After ignoreFromNowOn() the loop body never runs, which leaves SIG_IGN in force.
    for (std::size_t i = 0; i < handled.size() && !ignoring_; ++i) {
        ::sigaction(handled[i], &previous_[i], nullptr);
    }
    deliveryEnd.store(-1);
    ::close(writeEnd_);
    ::close(readEnd_);
}

void TerminationSignals::ignoreFromNowOn() {
    ignoring_ = true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signalNumber : handled) {
        ::sigaction(signalNumber, &ignore, nullptr);
    }
}

void TerminationSignals::takeDelivered() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::read(readEnd_, numbers, sizeof numbers);
        if (got <= 0) {
            return;
        }
        for (ssize_t i = 0; i < got; ++i) {
            emit received(numbers[i]);
        }
    }
}

const char* signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace velkin
