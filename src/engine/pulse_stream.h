#pragma once

#include "engine/queue_rewriter.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <pulse/def.h>
#include <pulse/introspect.h>

struct pa_mainloop_api;
struct pa_operation;
struct pa_stream;

namespace velkin::engine {

class AudioEngine;
class PulseConnection;

// How the stream buffers on the server: `queue` is the stream's target length (tlength),
// `request` the least the server asks for at a time (minreq). Without adjustLatency the
// server sets the device's buffer to queue - 2 * request and then asks for a device buffer's
// worth each time the device takes one: our thread and the server wake once per device
// buffer, and a control call is heard after at most about twice the device buffer plus the
// request (plus the engine's ramp). Why these defaults: bench/output/README.md.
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

// The stream carries float stereo.
inline constexpr std::size_t kFrameBytes = 2 * sizeof(float);

// The bytes of the stream that play for `span` at `rate`, in whole frames.
constexpr std::int64_t bytesFor(std::chrono::microseconds span, int rate) {
    return static_cast<std::int64_t>(rate) * span.count() / 1000000 *
           static_cast<std::int64_t>(kFrameBytes);
}

// The mix's one playback stream, from opening to release: it renders whenever the server
// asks for audio, drains and closes once nothing is audible, and carries on where the queue
// ends if something becomes audible while it drains. On the event loop's thread unless
// said otherwise.
class PulseStream {
  public:
    enum class State {
        Closed,
        // Closed after our sink went away while the server stayed: not to be opened again
        // until the server tells of a sink.
        AwaitingSink,
        Opening,
        Playing,
        Draining,
        // To be released on the loop's next pass.
        Failed,
    };

    // `failed` is told (from inside libpulse) when the stream fails.
    PulseStream(AudioEngine& engine, pa_mainloop_api* api, const PulseConnection& connection,
                PulseBuffering buffering, std::function<void()> failed);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    State state() const { return state_; }
    // On the connection's context, which must be ready.
    void open();
    // Something became audible while the queue played out: carry on from where it ends.
    void resume();
    // Lets go of the stream without a word to the server (which is gone, or failed us).
    void release();
    void awaitSink();
    // Whether it awaited one.
    bool stopAwaitingSink();

    // A control call has changed what is to be heard.
    void afterCall() { rewriter_.request(); }
    // Any thread.
    void noteCall() { rewriter_.noteCall(); }

    // For the rewriter: whether the queue may be rewritten now, and the stream's handle.
    bool rewritable() const;
    pa_stream* handle() const { return stream_; }
    int sampleRate() const;
    // Takes back up to `frames` of the last frames written, renders them again and writes
    // them over the old; gives how many.
    std::size_t writeAgain(std::size_t frames);

    // Any thread.
    bool isOpen() const { return open_.load(); }
    int opens() const { return opens_.load(); }
    int underruns() const { return underruns_.load(); }
    const QueueRewriter& rewriter() const { return rewriter_; }

  private:
    // Whether the stream's sink can take back what it has already taken from the queue,
    // which rewriting it from shortly after what is heard relies on; until the server says,
    // the queue is left as it is.
    enum class Sink { Unknown, Rewinds, Fixed };

    void close();
    pa_buffer_attr bufferFor(bool rewritten) const;
    void askAboutSink();
    void onSinkInfo(const pa_sink_info* info, int eol);
    void onSink(const pa_sink_info& sink);
    void onMoved();
    void onStateChanged();
    void onUnderflow();
    void onWritable(std::size_t bytes);
    void fill(std::size_t bytes);
    void renderAndWrite(std::size_t frames, std::int64_t offsetBytes);
    void startDrain();
    void onDrained();

    AudioEngine& engine_;
    const PulseConnection& connection_;
    PulseBuffering buffering_;
    std::function<void()> failed_;
    pa_stream* stream_ = nullptr;
    State state_ = State::Closed;
    pa_operation* drain_ = nullptr;
    Sink sink_ = Sink::Unknown;
    bool queueIsLong_ = false;
    QueueRewriter rewriter_;
    std::atomic<bool> open_{false};
    std::atomic<int> opens_{0};
    std::atomic<int> underruns_{0};
};

} // namespace velkin::engine
