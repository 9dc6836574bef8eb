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

void StreamWorker::refillLocked() {
    for (StreamedSource* source : sources_) {
        source->refill();
    }
    // A source that has switched to its clip has let go of its stream in that refill.
    if (std::erase_if(sources_,
                      [](const StreamedSource* source) { return source->doneStreaming(); }) > 0) {
        returnFreedMemory();
    }
}

void StreamWorker::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Decoding happens under the lock so that remove() waits for a source in use.
        refillLocked();
        if (sources_.empty()) {
            // Nothing streams: sleep until something does, rather than tick for nothing.
            wake_.wait(lock, [this] { return stopping_ || !sources_.empty(); });
        } else {
            wake_.wait_for(lock, period_, [this] { return stopping_; });
        }
    }
}

} // namespace velkin::engine
