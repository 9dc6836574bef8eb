#include "engine/queue_rewriter.h"

#include "engine/pulse_events.h"
#include "engine/pulse_stream.h"

#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

namespace velkin::engine {

namespace {
// A rewrite starts this long after what is heard, so that the server still has it to
// replace when it arrives.
constexpr std::chrono::microseconds kRewriteMargin{30000};
// A dragged slider calls many times a second, and each rewrite renders the queue again and
// makes the server take back its sink's buffer: 60 a second cost a sixth of a core and let the
// server run dry. Calls closer together than this wait for one rewrite after them.
constexpr std::chrono::microseconds kRewriteSpacing{100000};

std::chrono::microseconds usec(pa_usec_t n) {
    return std::chrono::microseconds(static_cast<std::int64_t>(n));
}
} // namespace

RewritePlan planRewrite(const QueuePosition& position, int rate, std::chrono::microseconds margin) {
    // What the device plays now: what the server has taken from the queue, less what the
    // device still holds of it, plus what it has played since the server answered.
    RewritePlan plan;
    plan.heard = position.readIndex - bytesFor(position.deviceHolds, rate) +
                 bytesFor(position.answerAge, rate);
    const std::int64_t queued = position.writeIndex - (plan.heard + bytesFor(margin, rate));
    if (queued > 0) {
        plan.frames = static_cast<std::size_t>(queued) / kFrameBytes;
    }
    return plan;
}

std::chrono::microseconds untilRewriteHeard(const QueuePosition& position, const RewritePlan& plan,
                                            std::size_t framesRewritten, int rate) {
    const std::int64_t start =
        position.writeIndex - static_cast<std::int64_t>(framesRewritten * kFrameBytes);
    return std::chrono::microseconds((start - plan.heard) * 1000000 /
                                     (rate * static_cast<std::int64_t>(kFrameBytes)));
}

std::optional<std::chrono::microseconds> rewriteWait(std::chrono::microseconds sinceLast,
                                                     bool answerPending,
                                                     std::chrono::microseconds spacing) {
    if (sinceLast < spacing) {
        return spacing - sinceLast;
    }
    if (answerPending) {
        return spacing;
    }
    return std::nullopt;
}

QueueRewriter::QueueRewriter(pa_mainloop_api* api, PulseStream& stream)
    : api_(api), stream_(stream),
      timer_(api->time_new(api, nullptr, pulse::callback<&QueueRewriter::onTimer>, this)) {}

QueueRewriter::~QueueRewriter() {
    api_->time_free(timer_);
}

// Any thread, the engine's control lock held: no lock of ours.
void QueueRewriter::noteCall() {
    lastCallUs_.store(static_cast<std::int64_t>(pa_rtclock_now()), std::memory_order_relaxed);
}

// Asks the server where playback is; the answer decides how much of the queue to replace.
void QueueRewriter::request() {
    if (!stream_.rewritable()) {
        return;
    }
    // One at a time and spaced: a call meanwhile waits for one rewrite after it.
    const pa_usec_t now = pa_rtclock_now();
    if (const auto wait =
            rewriteWait(usec(now - lastRewriteAt_), timingQuery_ != nullptr, kRewriteSpacing)) {
        if (!waiting_) {
            waiting_ = true;
            pulse::restartTimer(api_, timer_, *wait);
        }
        return;
    }
    lastRewriteAt_ = now;
    timingQuery_ = pa_stream_update_timing_info(stream_.handle(),
                                                pulse::callback<&QueueRewriter::onTiming>, this);
}

void QueueRewriter::cancel() {
    if (timingQuery_ != nullptr) {
        pa_operation_cancel(timingQuery_);
        pa_operation_unref(timingQuery_);
        timingQuery_ = nullptr;
    }
    waiting_ = false;
    api_->time_restart(timer_, nullptr);
}

void QueueRewriter::onTimer() {
    waiting_ = false;
    request();
}

void QueueRewriter::onTiming(int success) {
    pa_operation_unref(timingQuery_);
    timingQuery_ = nullptr;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_.handle());
    if (success == 0 || !stream_.rewritable() || timing == nullptr || timing->read_index_corrupt ||
        timing->write_index_corrupt) {
        return;
    }
    // libpulse dates its answer by the time of day, so its age is the one reading of the wall
    // clock here.
    rewriteFrom({timing->read_index, timing->write_index, usec(timing->sink_usec),
                 usec(pa_timeval_age(&timing->timestamp))});
}

void QueueRewriter::rewriteFrom(const QueuePosition& position) {
    const int rate = stream_.sampleRate();
    const RewritePlan plan = planRewrite(position, rate, kRewriteMargin);
    if (plan.frames == 0) {
        return;
    }
    const std::size_t rewritten = stream_.writeAgain(plan.frames);
    if (rewritten == 0) {
        return;
    }
    ++rewrites_;
    const auto sinceCall =
        static_cast<std::int64_t>(pa_rtclock_now()) - lastCallUs_.load(std::memory_order_relaxed);
    lastPlaysAfterUs_.store(sinceCall + untilRewriteHeard(position, plan, rewritten, rate).count());
}

} // namespace velkin::engine
