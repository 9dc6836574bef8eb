/*
 * Runs one playback stream as a state machine driven by libpulse's callbacks. open() connects with
 * a short queue; once the server reports the stream ready, its requests for data pass through
 * onWritable() to renderAndWrite(), which has the engine mix into libpulse's buffer. Meanwhile the
 * server is asked about the sink, and the answer sets the queue's length and whether the rewriter
 * may replace what is queued. When the engine has nothing to render, the stream drains and then
 * closes or resumes. A failure only sets the state and notifies the owner, which must call
 * release() before open().
 */
#include "engine/pulse_stream.h"

#include "engine/audio_engine.h"
#include "engine/pulse_connection.h"
#include "engine/pulse_events.h"

#include <algorithm>
#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

namespace velkin::engine {

namespace {
constexpr const char* kAppId = "velkin-mixer";
constexpr const char* kStreamName = "Ambient mix";

// The longest queue a rewrite can replace whole, at a given rate, with room to spare.
std::chrono::milliseconds rewritableQueue(int rate) {
    // Three quarters of the mixer's history, multiplied before dividing so that whole-number
    // division loses little: a history of 48000 frames at 48000 Hz would give 750 ms.
    return std::chrono::milliseconds(MixerHistory::kFrames * 1000 * 3 / 4 /
                                     static_cast<std::size_t>(rate));
}
} // namespace

// An engine that cannot rewind gets the unrewritten shape here, so later code need only test
// buffering_.rewrite.
PulseStream::PulseStream(AudioEngine& engine, pa_mainloop_api* api,
                         const PulseConnection& connection, PulseBuffering buffering,
                         std::function<void()> failed)
    : engine_(engine), connection_(connection),
      buffering_(buffering.rewrite && !engine.rewindable() ? PulseBuffering::unrewritten()
                                                           : buffering),
      failed_(std::move(failed)), rewriter_(api, *this) {}

PulseStream::~PulseStream() {
    release();
}

void PulseStream::open() {
    const int rate = engine_.sampleRate();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate), 2};
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, kStreamName);
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(props, PA_PROP_MEDIA_ICON_NAME, kAppId);
    stream_ =
        pa_stream_new_with_proplist(connection_.context(), kStreamName, &spec, nullptr, props);
    pa_proplist_free(props);
    if (stream_ == nullptr) {
        // The state is still Closed, so a later service() pass with something audible tries again.
        return;
    }
    pa_stream_set_state_callback(stream_, pulse::callback<&PulseStream::onStateChanged>, this);
    pa_stream_set_write_callback(stream_, pulse::callback<&PulseStream::onWritable>, this);
    pa_stream_set_underflow_callback(stream_, pulse::callback<&PulseStream::onUnderflow>, this);
    pa_stream_set_moved_callback(stream_, pulse::callback<&PulseStream::onMoved>, this);
    // Long only once the sink is known to go back over it: a short queue hears every call
    // in time on any sink.
    sink_ = Sink::Unknown;
    queueIsLong_ = false;
    const pa_buffer_attr attr = bufferFor(false);
    const auto flags = buffering_.adjustLatency ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;
    // Set before connecting, so that a failure reported from inside the connect call is not
    // overwritten.
    state_ = State::Opening;
    // Nothing rendered before belongs to this stream: no rewrite may reach back into it.
    engine_.forgetHistory();
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        state_ = State::Failed;
        failed_();
    }
}

// Reached from service() during a drain, or from onDrained() with drain_ already null. Cancelling
// keeps the old drain's callback from arriving later.
void PulseStream::resume() {
    if (drain_ != nullptr) {
        pa_operation_cancel(drain_);
        pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    state_ = State::Playing;
    // onWritable() ignored the server's requests while draining, so the room that built up is
    // filled now. libpulse gives -1 for the size on an error.
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable != static_cast<std::size_t>(-1)) {
        fill(writable);
    }
}

void PulseStream::close() {
    if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
    }
    release();
}

// The rewriter goes first, as its timing query is on this stream. Callbacks are cleared before the
// unref because libpulse may hold references of its own, and a late state change would mark a
// closed stream as failed. A second call finds only null pointers and changes nothing.
void PulseStream::release() {
    rewriter_.cancel();
    if (drain_ != nullptr) {
        pa_operation_cancel(drain_);
        pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_moved_callback(stream_, nullptr, nullptr);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    state_ = State::Closed;
    open_ = false;
}

void PulseStream::awaitSink() {
    // Must come after release(), which would set the state back to Closed.
    state_ = State::AwaitingSink;
}

bool PulseStream::stopAwaitingSink() {
    if (state_ != State::AwaitingSink) {
        return false;
    }
    state_ = State::Closed;
    return true;
}

bool PulseStream::rewritable() const {
    return sink_ == Sink::Rewinds && queueIsLong_ && state_ == State::Playing;
}

int PulseStream::sampleRate() const {
    return engine_.sampleRate();
}

// The engine may go back less far than asked. For 480 frames the offset is -3840 bytes, and the
// new audio ends where the old did. The product is cast before it is negated, since an unsigned
// value would wrap.
std::size_t PulseStream::writeAgain(std::size_t frames) {
    const std::size_t back = engine_.rewind(frames);
    if (back > 0) {
        renderAndWrite(back, -static_cast<std::int64_t>(back * kFrameBytes));
    }
    return back;
}

// ---- The queue's shape, by the sink ----

pa_buffer_attr PulseStream::bufferFor(bool rewritten) const {
    const int rate = engine_.sampleRate();
    const PulseBuffering shape =
        buffering_.rewrite && !rewritten ? PulseBuffering::unrewritten() : buffering_;
    // Fields set to -1 are left to the server. At 48000 Hz the short shape's 65 ms is 3120 frames,
    // or 24960 bytes, and its 5 ms request is 1920 bytes.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(
        bytesFor(rewritten ? std::min(shape.queue, rewritableQueue(rate)) : shape.queue, rate));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(bytesFor(shape.request, rate));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
}

void PulseStream::askAboutSink() {
    if (!buffering_.rewrite || stream_ == nullptr) {
        return;
    }
    if (pa_operation* op = pa_context_get_sink_info_by_index(
            pa_stream_get_context(stream_), pa_stream_get_device_index(stream_),
            pulse::callback<&PulseStream::onSinkInfo>, this)) {
        // Dropping our reference does not cancel the question; the answer still comes to
        // onSinkInfo().
        pa_operation_unref(op);
    }
}

void PulseStream::onSinkInfo(const pa_sink_info* info, int eol) {
    if (eol == 0 && info != nullptr) {
        onSink(*info);
    }
}

// The queue grows once the sink can go back over it, and shrinks again on a sink that cannot
// (the user moved the stream to Bluetooth headphones, say).
void PulseStream::onSink(const pa_sink_info& sink) {
    // The answer may be late: the stream may have been released or moved to another sink since the
    // question.
    if (stream_ == nullptr || pa_stream_get_device_index(stream_) != sink.index) {
        return;
    }
    sink_ = connection_.sinkGoesBack(sink) ? Sink::Rewinds : Sink::Fixed;
    const bool wantLong = sink_ == Sink::Rewinds;
    if (wantLong != queueIsLong_) {
        queueIsLong_ = wantLong;
        const pa_buffer_attr attr = bufferFor(wantLong);
        if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) {
            pa_operation_unref(op);
        }
    }
}

void PulseStream::onMoved() {
    // Unknown stops rewriting at once; the queue keeps its length until the new sink's answer.
    sink_ = Sink::Unknown;
    askAboutSink();
}

// ---- Playing ----

void PulseStream::onStateChanged() {
    switch (pa_stream_get_state(stream_)) {
    case PA_STREAM_READY:
        state_ = State::Playing;
        open_ = true;
        ++opens_;
        askAboutSink();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // We are inside libpulse's callback for this very stream, so it is only marked here and
        // released on a later pass of the loop.
        state_ = State::Failed;
        failed_();
        break;
    default:
        break;
    }
}

void PulseStream::onUnderflow() {
    // Draining ends in an underflow by design.
    if (state_ == State::Playing) {
        ++underruns_;
    }
}

void PulseStream::onWritable(std::size_t bytes) {
    if (state_ != State::Playing) {
        return;
    }
    if (!engine_.needsRendering()) {
        startDrain();
        return;
    }
    fill(bytes);
    // After the write, with a full buffer on the server: freeing here costs no deadline.
    engine_.collectDropped();
}

void PulseStream::fill(std::size_t bytes) {
    // A partial frame at the end is dropped: 1003 bytes give 125 frames.
    renderAndWrite(bytes / kFrameBytes, 0);
}

// Renders `frames` frames and writes them `offsetBytes` from where the last write ended;
// straight into the server's shared memory, no copy on our side.
void PulseStream::renderAndWrite(std::size_t frames, std::int64_t offsetBytes) {
    while (frames > 0) {
        void* data = nullptr;
        std::size_t size = frames * kFrameBytes;
        // libpulse may offer less room than asked, hence the loop. Room is obtained before
        // rendering, so the mixer never advances over frames that have nowhere to go.
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || size < kFrameBytes) {
            return;
        }
        const std::size_t n = std::min(frames, size / kFrameBytes);
        engine_.render(static_cast<float*>(data), n);
        pa_stream_write(stream_, data, n * kFrameBytes, nullptr, offsetBytes, PA_SEEK_RELATIVE);
        // Only the first piece seeks. Rewriting 1000 frames in pieces of 600 and 400 starts at
        // -8000 bytes, which leaves the write position at -3200; the second piece follows on and
        // ends at 0.
        offsetBytes = 0;
        frames -= n;
    }
}

// ---- Closing once nothing is audible ----

// Lets what is queued (the last fade-out) play, then closes.
void PulseStream::startDrain() {
    // From here onWritable() writes nothing, so the queue can run out.
    state_ = State::Draining;
    drain_ = pa_stream_drain(stream_, pulse::callback<&PulseStream::onDrained>, this);
}

void PulseStream::onDrained() {
    if (drain_ != nullptr) {
        pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    if (state_ != State::Draining) {
        return;
    }
    // Something may have become audible since the drain began.
    if (engine_.needsRendering()) {
        resume();
    } else {
        close();
        // No more rendering will come to take in and let go of silent voices, so it is done here.
        engine_.settleWithoutRendering();
        engine_.collectDropped();
    }
}

} // namespace velkin::engine
