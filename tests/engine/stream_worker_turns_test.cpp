// A control call reaches the stream worker with the engine's control lock held, so it must not
// wait for a decode: while the worker refills one source, the other calls go through, and
// only removing that very source waits, until the worker lets go of it.
#include "engine/stream_worker.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;

// A source whose refill can be held, as a slow disk or a long decode would hold it.
class HeldSource final : public StreamWorker::Source {
  public:
    void holdRefills() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Until a refill has begun and is held.
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return inRefill_; });
    }

    bool readSinceLastRefill() const override { return true; }
    std::size_t refill() noexcept override {
        std::unique_lock lock(mutex_);
        inRefill_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        inRefill_ = false;
        return 0;
    }
    bool doneStreaming() const override { return false; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool inRefill_ = false;
};

class StreamWorkerTurns : public ::testing::Test {
  protected:
    void SetUp() override {
        worker_.add(&other_);
        held_.holdRefills();
        worker_.add(&held_);
        ASSERT_TRUE(held_.waitUntilHeld());
    }
    void TearDown() override { held_.release(); }

    // Whether `call` returns while the refill is held (it is given a generous while: a
    // call that waits for the refill never returns before release()).
    template <typename Call> bool returnsDuringTheRefill(Call call) {
        auto done = std::async(std::launch::async, call);
        const bool returned = done.wait_for(2s) == std::future_status::ready;
        held_.release();
        done.wait();
        return returned;
    }

    HeldSource other_;
    HeldSource held_;
    StreamWorker worker_{std::chrono::milliseconds(10)};
};

TEST_F(StreamWorkerTurns, AWakeDoesNotWaitForARefill) {
    EXPECT_TRUE(returnsDuringTheRefill([this] { worker_.wake(); }));
}

TEST_F(StreamWorkerTurns, AddingASourceDoesNotWaitForARefill) {
    HeldSource added;
    EXPECT_TRUE(returnsDuringTheRefill([&] { worker_.add(&added); }));
    worker_.remove(&added);
}

TEST_F(StreamWorkerTurns, RemovingAnotherSourceDoesNotWaitForARefill) {
    EXPECT_TRUE(returnsDuringTheRefill([this] { worker_.remove(&other_); }));
}

TEST_F(StreamWorkerTurns, RemovingTheSourceBeingRefilledWaitsUntilTheWorkerLetsGoOfIt) {
    auto removed = std::async(std::launch::async, [this] { worker_.remove(&held_); });
    EXPECT_EQ(removed.wait_for(200ms), std::future_status::timeout)
        << "returned while the worker still refilled the source";
    held_.release();
    EXPECT_EQ(removed.wait_for(5s), std::future_status::ready);
}

} // namespace
} // namespace velkin::engine
