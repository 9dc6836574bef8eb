#include "engine/stream_worker.h"

#include "engine/freed_memory.h"

#include <algorithm>
#include <utility>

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

void StreamWorker::add(Source* source) {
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

void StreamWorker::remove(Source* source) {
    std::unique_lock lock(mutex_);
    std::erase(sources_, source);
    std::replace(pass_.begin(), pass_.end(), source, static_cast<Source*>(nullptr));
    refilled_.wait(lock, [&] { return refilling_ != source; });
}

void StreamWorker::refillAll() {
    refillPass();
}

StreamWorker::Source* StreamWorker::takeNext(std::size_t& index) {
    std::lock_guard lock(mutex_);
    while (index < pass_.size() && pass_[index] == nullptr) {
        ++index;
    }
    refilling_ = index < pass_.size() ? pass_[index++] : nullptr;
    return refilling_;
}

bool StreamWorker::refillPass() {
    const std::lock_guard pass(passMutex_);
    {
        std::lock_guard lock(mutex_);
        pass_.assign(sources_.begin(), sources_.end());
    }
    bool read = false;
    std::size_t index = 0;
    while (Source* source = takeNext(index)) {
        read = source->readSinceLastRefill() || read;
        source->refill();
        {
            std::lock_guard lock(mutex_);
            refilling_ = nullptr;
        }
        refilled_.notify_all();
    }
    // A source that has switched to its clip has let go of its stream in that refill.
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        pass_.clear();
        done = std::erase_if(sources_, [](const Source* s) { return s->doneStreaming(); }) > 0;
    }
    if (done) {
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
        // A call during the pass wakes the worker for another one after it.
        const bool woken = std::exchange(woken_, false);
        lock.unlock();
        const bool read = refillPass();
        lock.lock();
        idlePasses = (read || woken) ? 0 : idlePasses + 1;
        if (sources_.empty() || idlePasses >= idlePassesBeforeSleep) {
            wake_.wait(lock, [this] { return stopping_ || (woken_ && !sources_.empty()); });
            idlePasses = 0;
        } else {
            wake_.wait_for(lock, period_, [this] { return stopping_ || woken_; });
        }
    }
}

} // namespace velkin::engine
