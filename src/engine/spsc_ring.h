#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace velkin::engine {

// A bounded single-producer/single-consumer ring. Storage is allocated once, up front, so
// neither side ever allocates or locks: the audio thread may be either end.
template <typename T> class SpscRing {
  public:
    explicit SpscRing(std::size_t capacity)
        : slots_(capacity + 1), storage_(std::make_unique<T[]>(capacity + 1)) {}

    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    std::size_t capacity() const { return slots_ - 1; }

    // Producer side.
    bool push(const T& value) { return pushSome(&value, 1) == 1; }

    std::size_t pushSome(const T* values, std::size_t count) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, freeFrom(head, tail));
        // At most two contiguous runs: up to the end of the storage, then from its start.
        const std::size_t first = std::min(n, slots_ - tail);
        std::copy(values, values + first, storage_.get() + tail);
        std::copy(values + first, values + n, storage_.get());
        tail_.store((tail + n) % slots_, std::memory_order_release);
        return n;
    }

    std::size_t freeSpace() const {
        return freeFrom(head_.load(std::memory_order_acquire),
                        tail_.load(std::memory_order_relaxed));
    }

    // Consumer side.
    bool pop(T& value) { return popSome(&value, 1) == 1; }

    std::size_t popSome(T* values, std::size_t count) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, usedFrom(head, tail));
        const std::size_t first = std::min(n, slots_ - head);
        std::copy(storage_.get() + head, storage_.get() + head + first, values);
        std::copy(storage_.get(), storage_.get() + (n - first), values + first);
        head_.store((head + n) % slots_, std::memory_order_release);
        return n;
    }

    // Either side; exact for the consumer, a lower bound for the producer.
    std::size_t size() const {
        return usedFrom(head_.load(std::memory_order_acquire),
                        tail_.load(std::memory_order_acquire));
    }
    bool empty() const { return size() == 0; }

  private:
    std::size_t usedFrom(std::size_t head, std::size_t tail) const {
        return (tail + slots_ - head) % slots_;
    }
    std::size_t freeFrom(std::size_t head, std::size_t tail) const {
        return capacity() - usedFrom(head, tail);
    }

    const std::size_t slots_;
    std::unique_ptr<T[]> storage_;
    // Apart, so that the two threads do not fight over one cache line.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace velkin::engine
