#pragma once

#include <string>
#include <sys/types.h>

namespace velkin::testing {

// A private PulseAudio server with a null sink, started by private_pulse.sh in `folder` (made
// if missing), and reached by pointing PULSE_SERVER at it. Stopping and starting again keeps
// the same socket path, the way a restarted desktop server does.
class PrivatePulse {
  public:
    PrivatePulse(std::string folder, int rate, bool startNow = true);
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    void start();
    // SIGKILL, as a crash would: the socket file stays behind.
    void kill();
    bool running() const;

    const std::string& socket() const { return socket_; }
    // PULSE_SERVER for this process and for the tools it runs.
    void useFromThisProcess() const;
    // The output of a pactl command against this server.
    std::string pactl(const std::string& arguments) const;
    // The next `seconds` of the null sink's monitor, interleaved float stereo at its rate.
    std::string captureMonitor(double seconds) const;

  private:
    std::string folder_;
    int rate_;
    std::string socket_;
    pid_t pid_ = -1;
};

} // namespace velkin::testing
