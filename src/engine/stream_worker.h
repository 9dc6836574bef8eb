#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace velkin::engine {

// The one thread that keeps every streamed source's ring topped up. A source's ring holds
// about a second, so a pass every quarter second tops it up in one larger read with most of
// the ring still to spare; ticking more often only adds wake-ups while the mix plays.
//
// Control calls reach the worker (wake(), add()) while the engine's control lock is held, so
// nothing they wait for may wait for a decode: the worker decodes outside the lock they take,
// as the clip builder does.
class StreamWorker {
  public:
    // What the worker tops up (a streamed source); called on the worker's thread, or on the
    // thread of refillAll().
    class Source {
      public:
        // Whether the audio thread has read from it since the last refill.
        virtual bool readSinceLastRefill() const = 0;
        virtual std::size_t refill() noexcept = 0;
        // Whether it needs the worker no more.
        virtual bool doneStreaming() const = 0;

      protected:
        ~Source() = default;
    };

    explicit StreamWorker(std::chrono::milliseconds period = std::chrono::milliseconds(250));
    ~StreamWorker();
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void add(Source* source);
    // Once this returns the worker no longer touches `source`: it waits for a refill of
    // `source` in progress, and for nothing else.
    void remove(Source* source);
    // Tops up every source now, on the calling thread.
    void refillAll();
    // Control thread: something may start reading the sources (a voice raised, the mix
    // resumed); the worker ticks again until it sees them idle for a while.
    void wake();

  private:
    void run();
    // Whether any source had been read from since the last pass.
    bool refillPass();
    // The pass's next source, marked as in use; null at the pass's end.
    Source* takeNext(std::size_t& index);

    std::chrono::milliseconds period_;
    // Held only for moments, never while decoding.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable refilled_;
    std::vector<Source*> sources_;
    // The sources of the pass under way; those removed meanwhile are null.
    std::vector<Source*> pass_;
    Source* refilling_ = nullptr;
    bool stopping_ = false;
    bool woken_ = false;
    // One pass at a time, the thread's or refillAll()'s: a source is never refilled twice at
    // once.
    std::mutex passMutex_;
    std::thread thread_;
};

} // namespace velkin::engine
