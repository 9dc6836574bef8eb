#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

struct pa_mainloop_api;
struct pa_operation;
struct pa_time_event;

namespace velkin::engine {

class PulseStream;

// Where a playing stream stands, in bytes of the stream, as the server last told it.
struct QueuePosition {
    // What the server has taken from the queue so far.
    std::int64_t readIndex = 0;
    // Where our last write ended.
    std::int64_t writeIndex = 0;
    // How much of what the server took the device has yet to play.
    std::chrono::microseconds deviceHolds{0};
    // How long ago the server said so.
    std::chrono::microseconds answerAge{0};
};

struct RewritePlan {
    // The byte the device plays now.
    std::int64_t heard = 0;
    // Frames to render again, up to where the queue ends: those from `margin` after what is
    // heard. None when no more than that is queued.
    std::size_t frames = 0;
};

// What to render again after a control call, for a stream of float stereo at `rate`.
RewritePlan planRewrite(const QueuePosition& position, int rate, std::chrono::microseconds margin);

// How long from the server's answer until the device plays the first of `framesRewritten`
// frames written again at the end of the queue.
std::chrono::microseconds untilRewriteHeard(const QueuePosition& position, const RewritePlan& plan,
                                            std::size_t framesRewritten, int rate);

// How long a rewrite asked for `sinceLast` after the last one began waits: nothing when it
// may start at once. One waits for the server's answer to the last (`answerPending`) and
// for `spacing` to have passed since it.
std::optional<std::chrono::microseconds> rewriteWait(std::chrono::microseconds sinceLast,
                                                     bool answerPending,
                                                     std::chrono::microseconds spacing);

// Rewrites what the stream has queued after a control call, from shortly after what the
// device plays now, so that the call is heard as soon as with a short queue. Only one at a
// time and spaced, so that a dragged slider does not rewrite the queue on every move. On
// the event loop's thread unless said otherwise.
class QueueRewriter {
  public:
    QueueRewriter(pa_mainloop_api* api, PulseStream& stream);
    ~QueueRewriter();
    QueueRewriter(const QueueRewriter&) = delete;
    QueueRewriter& operator=(const QueueRewriter&) = delete;

    // Any thread: a control call has just been made.
    void noteCall();
    // A control call has changed what is to be heard.
    void request();
    // The stream is going: nothing more to rewrite.
    void cancel();

    // Any thread.
    int rewrites() const { return rewrites_.load(); }
    std::chrono::microseconds lastPlaysAfter() const {
        return std::chrono::microseconds(lastPlaysAfterUs_.load());
    }

  private:
    void onTimer();
    void onTiming(int success);
    void rewriteFrom(const QueuePosition& position);

    pa_mainloop_api* api_;
    PulseStream& stream_;
    // The question for where the stream is, while a rewrite waits for its answer.
    pa_operation* timingQuery_ = nullptr;
    // The last rewrite's start, and the timer for one waiting its turn.
    std::uint64_t lastRewriteAt_ = 0;
    pa_time_event* timer_ = nullptr;
    bool waiting_ = false;
    std::atomic<int> rewrites_{0};
    std::atomic<std::int64_t> lastCallUs_{0};
    std::atomic<std::int64_t> lastPlaysAfterUs_{0};
};

} // namespace velkin::engine
