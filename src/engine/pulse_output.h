#pragma once

#include "audio_output.h"
#include "socket_watch.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;

namespace velkin::engine {

class AudioEngine;

// How the stream buffers on the server: `queue` is the stream's target length (tlength),
// `request` the least the server asks for at a time (minreq). Without adjustLatency the
// server sets the device's buffer to queue - 2 * request and then asks for a device buffer's
// worth each time the device takes one: our thread and the server wake once per device
// buffer, and a control call is heard after at most about twice the device buffer plus the
// request (plus the engine's ramp). Why these defaults: pulse_output.cpp.
//
// With `rewrite`, the queue is long and a control call rewrites it from shortly after what
// is heard, so the change is heard as soon as with a short queue; the engine's mixer must be
// rewindable, and the queue is no longer than its history reaches. Only on a sink that goes
// back over what it holds; elsewhere the stream keeps unrewritten()'s shape.
struct PulseBuffering {
    std::chrono::milliseconds queue{400};
    std::chrono::milliseconds request{50};
    // The server splits `queue` between the stream and the device instead.
    bool adjustLatency = false;
    bool rewrite = true;

    // For an engine that cannot rewind: short enough for a control call to be heard in time.
    static PulseBuffering unrewritten() {
        return {std::chrono::milliseconds(65), std::chrono::milliseconds(5), false, false};
    }
};

// The mix as one PulseAudio stream (PipeWire's pulse server serves it too). One thread of
// ours, libpulse's event loop, sleeps until the server asks for audio, a control call wakes
// it, or the server's socket reappears; it never polls.
class PulseOutput final : public AudioOutput {
  public:
    explicit PulseOutput(AudioEngine& engine, PulseBuffering buffering = {});
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool deviceOpen() const override { return streamOpen_.load(); }
    int opens() const override { return opens_.load(); }
    bool serverConnected() const { return connected_.load(); }
    // Times the server ran out of our audio while a stream played (a gap the listener heard).
    int underruns() const { return underruns_.load(); }
    // Times a control call replaced audio already queued on the server.
    int rewrites() const { return rewrites_.load(); }
    // For the last rewrite: how long after the control call the device plays its first
    // frame, by the server's account of its own latency.
    std::chrono::microseconds lastRewritePlaysAfter() const {
        return std::chrono::microseconds(lastRewritePlaysAfterUs_.load());
    }

  private:
    enum class Stream { Closed, Opening, Playing, Draining };

    // Everything below runs on the event loop's thread.
    void wake();
    void service();
    void connect();
    void dropConnection();
    void waitForServer();
    void scheduleAttempt(std::chrono::milliseconds delay);
    void openStream();
    void closeStream();
    void releaseStream();
    void onContextState();
    void onStreamState();
    void onWritable(std::size_t bytes);
    void fill(std::size_t bytes);
    void renderAndWrite(std::size_t frames, std::int64_t offsetBytes);
    void rewriteQueued();
    void onTiming(int success);
    pa_buffer_attr bufferFor(bool rewritten) const;
    void askAboutSink();
    void onSink(const pa_sink_info& sink);
    void startDrain();
    void onDrained();
    void resume();
    void reportOnce(const char* message);
    void listenForSinks(bool listen);

    static void wakeCallback(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                             void* self);
    static void watchCallback(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self);
    static void attemptCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* self);
    static void contextStateCallback(pa_context*, void* self);
    static void subscriptionCallback(pa_context*, pa_subscription_event_type_t, unsigned,
                                     void* self);
    static void streamStateCallback(pa_stream*, void* self);
    static void writeCallback(pa_stream*, std::size_t bytes, void* self);
    static void drainCallback(pa_stream*, int success, void* self);
    static void underflowCallback(pa_stream*, void* self);
    static void timingCallback(pa_stream*, int success, void* self);
    static void rewriteTimerCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                     void* self);
    static void movedCallback(pa_stream*, void* self);
    static void serverInfoCallback(pa_context*, const pa_server_info* info, void* self);
    static void sinkInfoCallback(pa_context*, const pa_sink_info* info, int eol, void* self);

    AudioEngine& engine_;
    PulseBuffering buffering_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    int wakeFd_ = -1;
    pa_io_event* wakeEvent_ = nullptr;
    SocketWatch socketWatch_;
    pa_io_event* watchEvent_ = nullptr;
    pa_time_event* attempt_ = nullptr;
    std::chrono::milliseconds blindRetry_;
    // Connection attempts since the server was lost or its socket appeared, and how many
    // are allowed before waiting for the socket again.
    int triesMade_ = 0;
    int triesAllowed_ = 1;
    pa_context* context_ = nullptr;
    bool contextFailed_ = false;
    bool everConnected_ = false;
    bool outageReported_ = false;
    pa_stream* stream_ = nullptr;
    pa_operation* drain_ = nullptr;
    // The question for where the stream is, while a rewrite waits for its answer.
    pa_operation* timingQuery_ = nullptr;
    // Rewrites are spaced: the last one's time, and the timer for one waiting its turn.
    pa_usec_t lastRewriteAt_ = 0;
    pa_time_event* rewriteTimer_ = nullptr;
    bool rewriteWaiting_ = false;
    // Whether the stream's sink can take back what it has already taken from the queue,
    // which rewriting it from shortly after what is heard relies on; until the server says,
    // the queue is left as it is.
    enum class Sink { Unknown, Rewinds, Fixed };
    Sink sink_ = Sink::Unknown;
    bool serverIsPipeWire_ = false;
    bool queueIsLong_ = false;
    Stream state_ = Stream::Closed;
    bool streamFailed_ = false;
    // The stream failed while the server stayed: wait for a sink to (re)appear.
    bool waitingForSink_ = false;
    bool listeningForSinks_ = false;
    std::atomic<bool> streamOpen_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> opens_{0};
    std::atomic<int> underruns_{0};
    std::atomic<int> rewrites_{0};
    std::atomic<std::int64_t> lastCallUs_{0};
    std::atomic<std::int64_t> lastRewritePlaysAfterUs_{0};
};

} // namespace velkin::engine
