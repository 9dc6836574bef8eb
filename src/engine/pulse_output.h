#pragma once

#include "engine/audio_output.h"
#include "engine/pulse_connection.h"
#include "engine/pulse_stream.h"

#include <chrono>
#include <memory>

struct pa_io_event;
struct pa_threaded_mainloop;

namespace velkin::engine {

class AudioEngine;

// The mix as one PulseAudio stream (PipeWire's pulse server serves it too). One thread of
// ours, libpulse's event loop, sleeps until the server asks for audio, a control call wakes
// it, or the server's socket reappears; it never polls. It runs the connection to the server
// and the stream on it: the stream opens whenever something is audible and the server is
// there, and goes whenever the server or the stream's sink does.
class PulseOutput final : public AudioOutput {
  public:
    explicit PulseOutput(AudioEngine& engine, PulseBuffering buffering = {});
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool deviceOpen() const override { return stream_.isOpen(); }
    int opens() const override { return stream_.opens(); }
    bool serverConnected() const { return connection_.connected(); }
    // Times the server ran out of our audio while a stream played (a gap the listener heard).
    int underruns() const { return stream_.underruns(); }
    // Times a control call replaced audio already queued on the server.
    int rewrites() const { return stream_.rewriter().rewrites(); }
    // For the last rewrite: how long after the control call the device plays its first
    // frame, by the server's account of its own latency.
    std::chrono::microseconds lastRewritePlaysAfter() const {
        return stream_.rewriter().lastPlaysAfter();
    }

  private:
    struct LoopFree {
        void operator()(pa_threaded_mainloop* loop) const;
    };

    // Any thread.
    void wake();
    // Everything below runs on the event loop's thread.
    void onWake();
    void service();
    void onSinksChanged();

    AudioEngine& engine_;
    // First, so that it goes last: everything below lives on it.
    std::unique_ptr<pa_threaded_mainloop, LoopFree> loop_;
    pa_mainloop_api* api_;
    int wakeFd_;
    pa_io_event* wakeEvent_ = nullptr;
    PulseConnection connection_;
    PulseStream stream_;
};

} // namespace velkin::engine
