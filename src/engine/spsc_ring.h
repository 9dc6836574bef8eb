#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace velkin::engine {

// A bounded single-producer/single-consumer ring. Storage is allocated once, up front, so
// neither side ever allocates or locks: the audio thread may be either end.
//
// The consumer may keep up to `keep` of the items it has popped, to pop them again after
// unpop(); they take room from the producer until newer pops push them out.
template <typename T> class SpscRing {
  public:
    explicit SpscRing(std::size_t capacity, std::size_t keep = 0)
        : slots_(capacity + 1), keep_(keep), storage_(std::make_unique<T[]>(capacity + 1)) {}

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
        const std::size_t read = read_;
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, usedFrom(read, tail));
        const std::size_t first = std::min(n, slots_ - read);
        std::copy(storage_.get() + read, storage_.get() + read + first, values);
        std::copy(storage_.get(), storage_.get() + (n - first), values + first);
        read_ = (read + n) % slots_;
        kept_ = std::min(kept_ + n, keep_);
        head_.store((read_ + slots_ - kept_) % slots_, std::memory_order_release);
        return n;
    }

    // Consumer side: popped items it still keeps, which unpop() can give back.
    std::size_t kept() const { return kept_; }
    // Consumer side: the last `count` popped items (at most kept()) are to be popped again.
    void unpop(std::size_t count) {
        count = std::min(count, kept_);
        read_ = (read_ + slots_ - count) % slots_;
        kept_ -= count;
    }

    // Consumer side: items ready to pop.
    std::size_t size() const { return usedFrom(read_, tail_.load(std::memory_order_acquire)); }
    bool empty() const { return size() == 0; }

  private:
    std::size_t usedFrom(std::size_t head, std::size_t tail) const {
        return (tail + slots_ - head) % slots_;
    }
    std::size_t freeFrom(std::size_t head, std::size_t tail) const {
        return capacity() - usedFrom(head, tail);
    }

    const std::size_t slots_;
    const std::size_t keep_;
    std::unique_ptr<T[]> storage_;
    // Apart, so that the two threads do not fight over one cache line. The producer may
    // write up to head_, which trails the consumer's read_ by the items kept.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    // Consumer only.
    alignas(64) std::size_t read_ = 0;
    std::size_t kept_ = 0;
};

} // namespace velkin::engine
