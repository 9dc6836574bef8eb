#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace velkin::engine {

class StreamedSource;

// The one thread that keeps every streamed source's ring topped up. A source's ring holds
// about a second, so a pass every quarter second tops it up in one larger read with most of
// the ring still to spare; ticking more often only adds wake-ups while the mix plays.
class StreamWorker {
  public:
    explicit StreamWorker(std::chrono::milliseconds period = std::chrono::milliseconds(250));
    ~StreamWorker();
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void add(StreamedSource* source);
    // Once this returns the worker no longer touches `source`.
    void remove(StreamedSource* source);
    // Tops up every source now, on the calling thread.
    void refillAll();
    // Control thread: something may start reading the sources (a voice raised, the mix
    // resumed); the worker ticks again until it sees them idle for a while.
    void wake();

  private:
    void run();
    // Whether any source had been read from since the last pass.
    bool refillLocked();

    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<StreamedSource*> sources_;
    bool stopping_ = false;
    bool woken_ = false;
    std::thread thread_;
};

} // namespace velkin::engine
