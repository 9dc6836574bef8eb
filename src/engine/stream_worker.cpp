#include "stream_worker.h"

#include "freed_memory.h"
#include "streamed_source.h"

#include <algorithm>

namespace velkin::engine {

StreamWorker::StreamWorker(std::chrono::milliseconds period)
    : period_(period), thread_([this] { run(); }) {}

StreamWorker::~StreamWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StreamWorker::add(StreamedSource* source) {
    {
        std::lock_guard lock(mutex_);
        sources_.push_back(source);
        woken_ = true;
    }
    wake_.notify_all();
}

void StreamWorker::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void StreamWorker::remove(StreamedSource* source) {
    std::lock_guard lock(mutex_);
    std::erase(sources_, source);
}

void StreamWorker::refillAll() {
    std::lock_guard lock(mutex_);
    refillLocked();
}

bool StreamWorker::refillLocked() {
    bool read = false;
    for (StreamedSource* source : sources_) {
        read = source->readSinceLastRefill() || read;
        source->refill();
    }
    // A source that has switched to its clip has let go of its stream in that refill.
    if (std::erase_if(sources_,
                      [](const StreamedSource* source) { return source->doneStreaming(); }) > 0) {
        returnFreedMemory();
    }
    return read;
}

void StreamWorker::run() {
    // Passes in a row in which no source was read from. A silent mix closes its output, so
    // nothing reads: after a few seconds of that the worker sleeps until it is woken, rather
    // than tick for nothing. A source's ring holds far more than a pass, so ticking on until
    // the idleness is sure costs nothing in safety.
    constexpr std::chrono::milliseconds kIdleBeforeSleep{3000};
    const auto idlePassesBeforeSleep =
        std::max<long>(1, kIdleBeforeSleep / std::max(period_, std::chrono::milliseconds(1)));
    long idlePasses = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Decoding happens under the lock so that remove() waits for a source in use.
        const bool read = refillLocked();
        idlePasses = (read || woken_) ? 0 : idlePasses + 1;
        woken_ = false;
        if (sources_.empty() || idlePasses >= idlePassesBeforeSleep) {
            wake_.wait(lock, [this] { return stopping_ || (woken_ && !sources_.empty()); });
            idlePasses = 0;
        } else {
            wake_.wait_for(lock, period_, [this] { return stopping_ || woken_; });
        }
    }
}

} // namespace velkin::engine
