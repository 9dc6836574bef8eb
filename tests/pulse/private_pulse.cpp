/*
 * Runs a PulseAudio server of a test's own, started through a helper script and reached over a
 * unix socket inside the folder. start() reads the server's pid and socket path from the script's
 * output, and kill() and running() work on that pid. The client methods need a running server and
 * build its address from the socket path, which is fixed at construction.
 */
#include "private_pulse.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velkin::testing {

namespace {
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    pclose(pipe);
    return out;
}
} // namespace

PrivatePulse::PrivatePulse(std::string folder, int rate, bool startNow)
    : folder_(std::move(folder)), rate_(rate), socket_(folder_ + "/native") {
    if (startNow) {
        start();
    }
}

PrivatePulse::~PrivatePulse() {
    kill();
}

void PrivatePulse::start() {
    std::istringstream out(
        run(std::string(VELKIN_PRIVATE_PULSE) + " '" + folder_ + "' " + std::to_string(rate_)));
    std::string socket;
    // Empty output fails the extraction, and a path other than socket_ would leave every client
    // method pointed at the wrong place.
    if (!(out >> pid_ >> socket) || socket != socket_) {
        throw std::runtime_error("the private PulseAudio server did not start in " + folder_);
    }
}

void PrivatePulse::kill() {
    // Passed to ::kill, -1 would signal every process this user may signal, and 0 our own process
    // group. The test also makes the destructor harmless after an explicit kill().
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    // Not our child (the script started it): wait until it is gone.
    for (int i = 0; i < 500 && running(); ++i) {
        // 500 rounds of 10 ms: give up waiting after about five seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

bool PrivatePulse::running() const {
    // Signal 0 delivers nothing and only asks whether the pid exists.
    if (pid_ <= 0 || ::kill(pid_, 0) != 0) {
        return false;
    }
    // A zombie is gone as far as clients care.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return state != "Z";
}

void PrivatePulse::useFromThisProcess() const {
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
}

std::string PrivatePulse::pactl(const std::string& arguments) const {
    return run("PULSE_SERVER=unix:'" + socket_ + "' pactl " + arguments + " 2>/dev/null");
}

std::string PrivatePulse::captureMonitor(double seconds) const {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(rate_), 2};
    const std::string server = "unix:" + socket_;
    int error = 0;
    pa_simple* record = pa_simple_new(server.c_str(), "velkin test capture", PA_STREAM_RECORD,
                                      "null.monitor", "capture", &spec, nullptr, nullptr, &error);
    if (record == nullptr) {
        throw std::runtime_error(std::string("cannot record the monitor: ") + pa_strerror(error));
    }
    // Whole frames of two floats: 0.5 s at 48000 Hz is 24000 frames, 192000 bytes.
    std::string bytes(static_cast<std::size_t>(seconds * rate_) * 2 * sizeof(float), '\0');
    // Blocks until the whole buffer is filled, so a capture takes about as long as the audio it
    // returns.
    const int read = pa_simple_read(record, bytes.data(), bytes.size(), &error);
    pa_simple_free(record);
    if (read < 0) {
        throw std::runtime_error(std::string("capture failed: ") + pa_strerror(error));
    }
    return bytes;
}

} // namespace velkin::testing
