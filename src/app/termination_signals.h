#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace velkin {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the thread that made this object.
// The handler itself only write()s the signal's number into a socket that the event loop
// watches: nothing else is safe inside a signal handler. One instance at a time; the
// handlers that were there before come back when it goes, unless it was told to ignore.
class TerminationSignals : public QObject {
    Q_OBJECT

  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    static constexpr std::array<int, 3> handled{SIGTERM, SIGINT, SIGHUP};

    // From now on the three signals are ignored, until the process ends: the program is
    // already ending, and a second signal must neither end it differently nor, once this
    // object is gone, kill it.
    void ignoreFromNowOn();

  signals:
    void received(int signalNumber);

  private:
    void takeDelivered();

    int readEnd_ = -1;
    int writeEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, handled.size()> previous_{};
    bool ignoring_ = false;
};

// "SIGTERM" and so on, for messages.
const char* signalName(int signalNumber);

} // namespace velkin
