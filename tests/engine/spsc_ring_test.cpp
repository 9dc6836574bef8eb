/*
 * One thread pushes the numbers 0 to 99999 through a ring far smaller than that while the test's
 * own thread pops them, so both ends keep meeting a full or an empty ring. A second,
 * single-threaded test checks the exact point at which a ring counts as full.
 */
#include "engine/spsc_ring.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velkin::engine {
namespace {

struct RingCase {
    std::size_t capacity;
    std::size_t batch; // 1: push/pop one at a time
};

class SpscRingAcrossThreads : public ::testing::TestWithParam<RingCase> {};

TEST_P(SpscRingAcrossThreads, DeliversEveryItemExactlyOnceInOrder) {
    const auto [capacity, batch] = GetParam();
    constexpr std::uint64_t kItems = 100000;
    SpscRing<std::uint64_t> ring(capacity);
    // Named in the capture: clang 14, which checks the style, captures no structured binding.
    std::thread producer([&, batch = batch] {
        std::vector<std::uint64_t> pending;
        // Moves on only by what the ring took, so a partly accepted batch is rebuilt from its
        // first refused item: if 2 of the items 5 to 9 fit, the next batch starts at 7.
        for (std::uint64_t next = 0; next < kItems;) {
            pending.clear();
            for (std::size_t i = 0; i < batch && next + i < kItems; ++i) {
                pending.push_back(next + i);
            }
            const std::size_t pushed = ring.pushSome(pending.data(), pending.size());
            next += pushed;
            if (pushed == 0) {
                std::this_thread::yield();
            }
        }
    });
    std::vector<std::uint64_t> received;
    received.reserve(kItems);
    std::vector<std::uint64_t> chunk(batch);
    while (received.size() < kItems) {
        const std::size_t got = ring.popSome(chunk.data(), batch);
        received.insert(received.end(), chunk.begin(), chunk.begin() + got);
        if (got == 0) {
            std::this_thread::yield();
        }
    }
    producer.join();
    // Each value equals its index, so a lost, repeated or swapped item shows as a mismatch.
    for (std::uint64_t i = 0; i < kItems; ++i) {
        ASSERT_EQ(received[i], i);
    }
    EXPECT_TRUE(ring.empty());
}

// With capacity 64 and batch 100 no batch fits whole, so that run ends only if pushSome accepts
// part of one.
INSTANTIATE_TEST_SUITE_P(Shapes, SpscRingAcrossThreads,
                         ::testing::Values(RingCase{1, 1}, RingCase{7, 1}, RingCase{64, 1},
                                           RingCase{7, 5}, RingCase{64, 100}, RingCase{1000, 333}));

TEST(SpscRing, HoldsExactlyItsCapacity) {
    SpscRing<int> ring(3);
    EXPECT_TRUE(ring.push(1));
    EXPECT_TRUE(ring.push(2));
    EXPECT_TRUE(ring.push(3));
    EXPECT_FALSE(ring.push(4));
    EXPECT_EQ(ring.freeSpace(), 0u);
    int value = 0;
    EXPECT_TRUE(ring.pop(value));
    EXPECT_EQ(value, 1);
    // The pop freed one slot, so the 4 refused before now fits and the ring is full again.
    EXPECT_TRUE(ring.push(4));
    const int more[] = {5, 6};
    EXPECT_EQ(ring.pushSome(more, 2), 0u);
}

} // namespace
} // namespace velkin::engine
