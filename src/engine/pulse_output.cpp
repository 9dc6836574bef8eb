#include "pulse_output.h"

#include "audio_engine.h"
#include "pulse_server.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <string_view>
#include <sys/eventfd.h>
#include <unistd.h>

// How the stream is shaped, from measurements on a private PulseAudio server with a 48 kHz
// null sink, seven loops playing (bench/output/choice.py; CPU time as a share of one core,
// machine under load):
//
//   SDL2 1024-frame callback  16 ms buffer  184 wake-ups/s  own 1.4 %  server 2.9 %  heard 53 ms
//   SDL2 8192-frame callback 105 ms buffer   35 wake-ups/s  own 0.4 %  server 0.5 %  heard 340 ms
//   libpulse 100 ms / 25 ms   50 ms device   21 wake-ups/s  own 0.3 %  server 0.5 %  heard 166 ms
//   libpulse  70 ms /  5 ms   60 ms device   17 wake-ups/s  own 0.3 %  server 0.5 %  heard 150 ms
//   libpulse  60 ms /  5 ms   50 ms device   20 wake-ups/s  own 0.4 %  server 0.7 %  heard 127 ms
//
// ("heard": the slowest of play, volume change and pause to reach the sink, ramp included.)
// Both sides wake once per device buffer, so the cost follows the device buffer, while a
// control call waits for up to one device buffer before it is rendered, then for what is
// queued ahead of it. SDL ties the device buffer to its callback size and refills from a
// thread of its own, so it buys fewer wake-ups only with a longer delay. Asking for a short
// queue with a small request, without latency adjustment, makes the server give the device
// nearly the whole queue: 65 ms / 5 ms gives a 55 ms device buffer, and the whole program then
// measured about 20 wake-ups a second with every control heard within 143 ms (figures in
// bench/output/figures.py).
//
// Where the time went at that shape (seven loops, 48 kHz null sink, per-thread CPU from
// /proc/<pid>/task/*/schedstat and perf on a 2-core VM): each ~55 ms cycle woke our loop once
// and the server's main and sink threads about twice each; mixing was about a sixth of our
// share, the rest the wake-ups and libpulse's system calls. On an idle machine each wake-up
// costs five to seven times what it costs on a busy one, since it is paid from an idle core:
// own + server 3.1-3.9 % of a core idle, against about 0.9 % busy.
//
// So the queue is long (400 ms, the device holding 300 ms of it) and our thread wakes about
// ten times a second (seven loops: 0.3 % of a core, own + server, idle). A control call
// rewrites what is queued from 30 ms after what the device plays now: the mixer goes back to
// the mark there (Mixer::rewind) and renders again with the new settings, and the stream is
// written at a negative offset, which makes the server take back what its sink already holds.
// Only PulseAudio's ALSA and null sinks go back over their buffer; on any other sink
// (Bluetooth, network, PipeWire's server) the stream keeps the short 65 ms / 5 ms queue above
// and is never rewritten, since the server would join the rewrite where it stands and click.
// Figures of this shape: bench/output/figures.py.

namespace velkin::engine {

namespace {
constexpr const char* kAppName = "Velkin Mixer";
constexpr const char* kAppId = "velkin-mixer";
constexpr const char* kStreamName = "Ambient mix";
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
// Where the server cannot be watched for (a TCP address), ask again now and then.
constexpr std::chrono::milliseconds kFirstBlindRetry{3000};
constexpr std::chrono::milliseconds kLongestBlindRetry{60000};
// A socket that has just appeared may not take connections for a moment.
constexpr std::chrono::milliseconds kRetryAfterAppearance[] = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(500), std::chrono::milliseconds(2000)};
constexpr int kTriesAfterAppearance = std::size(kRetryAfterAppearance);
// A rewrite starts this long after what is heard, so that the server still has it to
// replace when it arrives.
constexpr std::chrono::microseconds kRewriteMargin{30000};
// A dragged slider calls many times a second, and each rewrite renders the queue again and
// makes the server take back its sink's buffer: 60 a second cost a sixth of a core and let the
// server run dry. Calls closer together than this wait for one rewrite after them.
constexpr std::chrono::microseconds kRewriteSpacing{100000};
// The longest queue a rewrite can replace whole, at a given rate, with room to spare.
std::chrono::milliseconds rewritableQueue(int rate) {
    return std::chrono::milliseconds(MixerHistory::kFrames * 1000 * 3 / 4 /
                                     static_cast<std::size_t>(rate));
}

// PulseAudio's ALSA and null sinks go back over what they hold when a stream is rewritten;
// Bluetooth, network and other sinks do not, nor does PipeWire's server, which would then
// join the rewrite where it stands and click.
bool sinkRewinds(const char* driver, bool pipeWire) {
    if (pipeWire || driver == nullptr) {
        return false;
    }
    const std::string_view name(driver);
    return name == "module-alsa-card.c" || name == "module-alsa-sink.c" ||
           name == "module-null-sink.c";
}

std::int64_t bytesFor(std::chrono::microseconds span, int rate) {
    return static_cast<std::int64_t>(rate) * span.count() / 1000000 *
           static_cast<std::int64_t>(kFrameBytes);
}
} // namespace

PulseOutput::PulseOutput(AudioEngine& engine, PulseBuffering buffering)
    : engine_(engine),
      buffering_(buffering.rewrite && !engine.rewindable() ? PulseBuffering::unrewritten()
                                                           : buffering),
      loop_(pa_threaded_mainloop_new()), api_(pa_threaded_mainloop_get_api(loop_)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), socketWatch_(pulseServerSocketPath()),
      blindRetry_(kFirstBlindRetry) {
    wakeEvent_ = api_->io_new(api_, wakeFd_, PA_IO_EVENT_INPUT, &PulseOutput::wakeCallback, this);
    if (socketWatch_.fd() >= 0) {
        watchEvent_ = api_->io_new(api_, socketWatch_.fd(), PA_IO_EVENT_NULL,
                                   &PulseOutput::watchCallback, this);
    }
    attempt_ = api_->time_new(api_, nullptr, &PulseOutput::attemptCallback, this);
    rewriteTimer_ = api_->time_new(api_, nullptr, &PulseOutput::rewriteTimerCallback, this);
    connect();
    pa_threaded_mainloop_set_name(loop_, "velkin-output");
    engine_.setActivityListener([this] { wake(); });
    pa_threaded_mainloop_start(loop_);
}

PulseOutput::~PulseOutput() {
    engine_.setActivityListener({});
    pa_threaded_mainloop_stop(loop_);
    // The loop's thread is gone: what it owned is ours to free.
    releaseStream();
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    api_->time_free(attempt_);
    api_->time_free(rewriteTimer_);
    if (watchEvent_ != nullptr) {
        api_->io_free(watchEvent_);
    }
    api_->io_free(wakeEvent_);
    pa_threaded_mainloop_free(loop_);
    close(wakeFd_);
}

// Any thread, the engine's control lock held: no lock of ours, just a counter the loop sees.
void PulseOutput::wake() {
    lastCallUs_.store(static_cast<std::int64_t>(pa_rtclock_now()), std::memory_order_relaxed);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
}

void PulseOutput::wakeCallback(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                               void* self) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = read(fd, &count, sizeof count);
    auto* output = static_cast<PulseOutput*>(self);
    output->service();
    output->rewriteQueued();
}

void PulseOutput::service() {
    if (contextFailed_) {
        dropConnection();
    }
    if (streamFailed_) {
        releaseStream();
        // The server stays but our sink went away: try again once it tells us about a sink.
        waitingForSink_ = true;
        listenForSinks(true);
    }
    if (state_ == Stream::Closed || state_ == Stream::Opening) {
        // Nothing renders, so this thread takes in and lets go of silent voices itself.
        engine_.settleWithoutRendering();
    }
    engine_.collectDropped();
    if (!engine_.needsRendering()) {
        return;
    }
    if (state_ == Stream::Draining) {
        resume();
    } else if (state_ == Stream::Closed && connected_ && !waitingForSink_) {
        openStream();
    }
}

// ---- The connection to the server ----

void PulseOutput::connect() {
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kAppName);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, kAppId);
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, kAppId);
    context_ = pa_context_new_with_proplist(api_, kAppName, props);
    pa_proplist_free(props);
    pa_context_set_state_callback(context_, &PulseOutput::contextStateCallback, this);
    pa_context_set_subscribe_callback(context_, &PulseOutput::subscriptionCallback, this);
    // Never start a server of our own: the session's server, or none, as the user set it up.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        contextFailed_ = true;
        wake();
    }
}

void PulseOutput::contextStateCallback(pa_context*, void* self) {
    static_cast<PulseOutput*>(self)->onContextState();
}

void PulseOutput::onContextState() {
    switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY:
        connected_ = true;
        everConnected_ = true;
        outageReported_ = false;
        // Once the server is lost, one try at once: it may be back before we look.
        triesMade_ = 0;
        triesAllowed_ = 1;
        blindRetry_ = kFirstBlindRetry;
        if (watchEvent_ != nullptr) {
            api_->io_enable(watchEvent_, PA_IO_EVENT_NULL);
        }
        // Answered before anything asked after it, such as what the stream's sink is.
        if (pa_operation* op =
                pa_context_get_server_info(context_, &PulseOutput::serverInfoCallback, this)) {
            pa_operation_unref(op);
        }
        service();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Not from inside libpulse's own call: the loop's next pass lets go of the context.
        contextFailed_ = true;
        wake();
        break;
    default:
        break;
    }
}

void PulseOutput::dropConnection() {
    contextFailed_ = false;
    streamFailed_ = false;
    waitingForSink_ = false;
    listeningForSinks_ = false;
    releaseStream();
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    connected_ = false;
    reportOnce(everConnected_ ? "velkin-mixer: lost the sound server; the mix plays again when it "
                                "is back\n"
                              : "velkin-mixer: no sound server yet; the mix plays once one "
                                "starts\n");
    waitForServer();
}

// The server's socket reappearing wakes us (inotify); nothing here ticks while we wait.
void PulseOutput::waitForServer() {
    if (watchEvent_ == nullptr || pulseServerSocketPath().empty()) {
        scheduleAttempt(blindRetry_);
        blindRetry_ = std::min(blindRetry_ * 2, kLongestBlindRetry);
        return;
    }
    api_->io_enable(watchEvent_, PA_IO_EVENT_INPUT);
    // A socket left behind by a crashed server refuses us until a new server replaces it,
    // which the watch tells us about.
    if (socketWatch_.arm() && triesMade_ < triesAllowed_) {
        scheduleAttempt(kRetryAfterAppearance[triesMade_++]);
    }
}

void PulseOutput::watchCallback(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t,
                                void* userdata) {
    auto* self = static_cast<PulseOutput*>(userdata);
    if (self->socketWatch_.changed() && self->context_ == nullptr) {
        self->triesMade_ = 0;
        self->triesAllowed_ = kTriesAfterAppearance;
        self->scheduleAttempt(kRetryAfterAppearance[self->triesMade_++]);
    }
}

void PulseOutput::scheduleAttempt(std::chrono::milliseconds delay) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, std::chrono::microseconds(delay).count());
    api_->time_restart(attempt_, &when);
}

void PulseOutput::attemptCallback(pa_mainloop_api*, pa_time_event*, const timeval*,
                                  void* userdata) {
    auto* self = static_cast<PulseOutput*>(userdata);
    if (self->context_ == nullptr) {
        self->connect();
    }
}

void PulseOutput::reportOnce(const char* message) {
    if (!outageReported_) {
        outageReported_ = true;
        std::fputs(message, stderr);
    }
}

// Only while waiting: every sink's state change would otherwise wake us.
void PulseOutput::listenForSinks(bool listen) {
    if (listen == listeningForSinks_ || context_ == nullptr) {
        return;
    }
    listeningForSinks_ = listen;
    const auto mask = listen ? static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                   PA_SUBSCRIPTION_MASK_SERVER)
                             : PA_SUBSCRIPTION_MASK_NULL;
    if (pa_operation* op = pa_context_subscribe(context_, mask, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

void PulseOutput::subscriptionCallback(pa_context*, pa_subscription_event_type_t, unsigned,
                                       void* userdata) {
    auto* self = static_cast<PulseOutput*>(userdata);
    if (self->waitingForSink_) {
        self->waitingForSink_ = false;
        self->listenForSinks(false);
        self->service();
    }
}

// ---- The stream ----

void PulseOutput::openStream() {
    const int rate = engine_.sampleRate();
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate), 2};
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, kStreamName);
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(props, PA_PROP_MEDIA_ICON_NAME, kAppId);
    stream_ = pa_stream_new_with_proplist(context_, kStreamName, &spec, nullptr, props);
    pa_proplist_free(props);
    if (stream_ == nullptr) {
        return;
    }
    pa_stream_set_state_callback(stream_, &PulseOutput::streamStateCallback, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::writeCallback, this);
    pa_stream_set_underflow_callback(stream_, &PulseOutput::underflowCallback, this);
    pa_stream_set_moved_callback(stream_, &PulseOutput::movedCallback, this);
    // Long only once the sink is known to go back over it: a short queue hears every call
    // in time on any sink.
    sink_ = Sink::Unknown;
    queueIsLong_ = false;
    const pa_buffer_attr attr = bufferFor(false);
    const auto flags = buffering_.adjustLatency ? PA_STREAM_ADJUST_LATENCY : PA_STREAM_NOFLAGS;
    state_ = Stream::Opening;
    // Nothing rendered before belongs to this stream: no rewrite may reach back into it.
    engine_.forgetHistory();
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        streamFailed_ = true;
        wake();
    }
}

pa_buffer_attr PulseOutput::bufferFor(bool rewritten) const {
    const int rate = engine_.sampleRate();
    const PulseBuffering shape =
        buffering_.rewrite && !rewritten ? PulseBuffering::unrewritten() : buffering_;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(
        bytesFor(rewritten ? std::min(shape.queue, rewritableQueue(rate)) : shape.queue, rate));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(bytesFor(shape.request, rate));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
}

void PulseOutput::serverInfoCallback(pa_context*, const pa_server_info* info, void* self) {
    if (info != nullptr && info->server_name != nullptr) {
        static_cast<PulseOutput*>(self)->serverIsPipeWire_ =
            std::strstr(info->server_name, "PipeWire") != nullptr;
    }
}

void PulseOutput::askAboutSink() {
    if (!buffering_.rewrite || stream_ == nullptr) {
        return;
    }
    if (pa_operation* op = pa_context_get_sink_info_by_index(
            context_, pa_stream_get_device_index(stream_), &PulseOutput::sinkInfoCallback, this)) {
        pa_operation_unref(op);
    }
}

void PulseOutput::sinkInfoCallback(pa_context*, const pa_sink_info* info, int eol, void* self) {
    if (eol == 0 && info != nullptr) {
        static_cast<PulseOutput*>(self)->onSink(*info);
    }
}

// The queue grows once the sink can go back over it, and shrinks again on a sink that cannot
// (the user moved the stream to Bluetooth headphones, say).
void PulseOutput::onSink(const pa_sink_info& sink) {
    if (stream_ == nullptr || pa_stream_get_device_index(stream_) != sink.index) {
        return;
    }
    sink_ = sinkRewinds(sink.driver, serverIsPipeWire_) ? Sink::Rewinds : Sink::Fixed;
    const bool wantLong = sink_ == Sink::Rewinds;
    if (wantLong != queueIsLong_) {
        queueIsLong_ = wantLong;
        const pa_buffer_attr attr = bufferFor(wantLong);
        if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) {
            pa_operation_unref(op);
        }
    }
}

void PulseOutput::movedCallback(pa_stream*, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->sink_ = Sink::Unknown;
    output->askAboutSink();
}

void PulseOutput::streamStateCallback(pa_stream*, void* self) {
    static_cast<PulseOutput*>(self)->onStreamState();
}

void PulseOutput::onStreamState() {
    switch (pa_stream_get_state(stream_)) {
    case PA_STREAM_READY:
        listenForSinks(false);
        state_ = Stream::Playing;
        streamOpen_ = true;
        ++opens_;
        askAboutSink();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        if (!contextFailed_) {
            streamFailed_ = true;
            wake();
        }
        break;
    default:
        break;
    }
}

void PulseOutput::underflowCallback(pa_stream*, void* userdata) {
    auto* self = static_cast<PulseOutput*>(userdata);
    // Draining ends in an underflow by design.
    if (self->state_ == Stream::Playing) {
        ++self->underruns_;
    }
}

void PulseOutput::writeCallback(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseOutput*>(self)->onWritable(bytes);
}

void PulseOutput::onWritable(std::size_t bytes) {
    if (state_ != Stream::Playing) {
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

void PulseOutput::fill(std::size_t bytes) {
    renderAndWrite(bytes / kFrameBytes, 0);
}

// ---- Rewriting the queue after a control call ----

// Asks the server where playback is; the answer decides how much of the queue to replace.
void PulseOutput::rewriteQueued() {
    if (sink_ != Sink::Rewinds || !queueIsLong_ || state_ != Stream::Playing) {
        return;
    }
    // One at a time and spaced: a call meanwhile waits for one rewrite after it.
    const pa_usec_t now = pa_rtclock_now();
    const auto spacing = static_cast<pa_usec_t>(kRewriteSpacing.count());
    if (timingQuery_ != nullptr || now < lastRewriteAt_ + spacing) {
        if (!rewriteWaiting_) {
            rewriteWaiting_ = true;
            timeval when{};
            pa_gettimeofday(&when);
            pa_timeval_add(&when, now < lastRewriteAt_ + spacing ? lastRewriteAt_ + spacing - now
                                                                 : spacing);
            api_->time_restart(rewriteTimer_, &when);
        }
        return;
    }
    lastRewriteAt_ = now;
    timingQuery_ = pa_stream_update_timing_info(stream_, &PulseOutput::timingCallback, this);
}

void PulseOutput::rewriteTimerCallback(pa_mainloop_api*, pa_time_event*, const timeval*,
                                       void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->rewriteWaiting_ = false;
    output->rewriteQueued();
}

void PulseOutput::timingCallback(pa_stream*, int success, void* self) {
    static_cast<PulseOutput*>(self)->onTiming(success);
}

void PulseOutput::onTiming(int success) {
    pa_operation_unref(timingQuery_);
    timingQuery_ = nullptr;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (success != 0 && state_ == Stream::Playing && sink_ == Sink::Rewinds && timing != nullptr &&
        !timing->read_index_corrupt && !timing->write_index_corrupt) {
        // What the device plays now: what the server has taken from the queue, less what the
        // device still holds of it, plus what it has played since the server answered.
        const int rate = engine_.sampleRate();
        const auto usec = [](pa_usec_t n) {
            return std::chrono::microseconds(static_cast<std::int64_t>(n));
        };
        const std::int64_t heard = timing->read_index - bytesFor(usec(timing->sink_usec), rate) +
                                   bytesFor(usec(pa_timeval_age(&timing->timestamp)), rate);
        const std::int64_t from = heard + bytesFor(kRewriteMargin, rate);
        const std::int64_t queued = timing->write_index - from;
        if (queued > 0) {
            const std::size_t back = engine_.rewind(static_cast<std::size_t>(queued) / kFrameBytes);
            if (back > 0) {
                const std::int64_t start =
                    timing->write_index - static_cast<std::int64_t>(back * kFrameBytes);
                renderAndWrite(back, -static_cast<std::int64_t>(back * kFrameBytes));
                ++rewrites_;
                const auto sinceCall = static_cast<std::int64_t>(pa_rtclock_now()) -
                                       lastCallUs_.load(std::memory_order_relaxed);
                lastRewritePlaysAfterUs_.store(sinceCall +
                                               (start - heard) * 1000000 /
                                                   (rate * static_cast<std::int64_t>(kFrameBytes)));
            }
        }
    }
}

// Renders `frames` frames and writes them `offsetBytes` from where the last write ended;
// straight into the server's shared memory, no copy on our side.
void PulseOutput::renderAndWrite(std::size_t frames, std::int64_t offsetBytes) {
    while (frames > 0) {
        void* data = nullptr;
        std::size_t size = frames * kFrameBytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || size < kFrameBytes) {
            return;
        }
        const std::size_t n = std::min(frames, size / kFrameBytes);
        engine_.render(static_cast<float*>(data), n);
        pa_stream_write(stream_, data, n * kFrameBytes, nullptr, offsetBytes, PA_SEEK_RELATIVE);
        offsetBytes = 0;
        frames -= n;
    }
}

// Nothing is audible any more: let what is queued (the last fade-out) play, then close.
void PulseOutput::startDrain() {
    state_ = Stream::Draining;
    drain_ = pa_stream_drain(stream_, &PulseOutput::drainCallback, this);
}

void PulseOutput::drainCallback(pa_stream*, int, void* self) {
    static_cast<PulseOutput*>(self)->onDrained();
}

void PulseOutput::onDrained() {
    if (drain_ != nullptr) {
        pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    if (state_ != Stream::Draining) {
        return;
    }
    if (engine_.needsRendering()) {
        resume();
    } else {
        closeStream();
        engine_.settleWithoutRendering();
        engine_.collectDropped();
    }
}

// Something became audible while the queue played out: carry on from where the queue ends.
void PulseOutput::resume() {
    if (drain_ != nullptr) {
        pa_operation_cancel(drain_);
        pa_operation_unref(drain_);
        drain_ = nullptr;
    }
    state_ = Stream::Playing;
    const std::size_t writable = pa_stream_writable_size(stream_);
    if (writable != static_cast<std::size_t>(-1)) {
        fill(writable);
    }
}

void PulseOutput::closeStream() {
    if (stream_ != nullptr) {
        pa_stream_disconnect(stream_);
    }
    releaseStream();
}

void PulseOutput::releaseStream() {
    streamFailed_ = false;
    if (timingQuery_ != nullptr) {
        pa_operation_cancel(timingQuery_);
        pa_operation_unref(timingQuery_);
        timingQuery_ = nullptr;
    }
    rewriteWaiting_ = false;
    api_->time_restart(rewriteTimer_, nullptr);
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
    state_ = Stream::Closed;
    streamOpen_ = false;
}

} // namespace velkin::engine
