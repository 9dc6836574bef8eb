#include "engine/streamed_source.h"

#include <algorithm>
#include <utility>

namespace velkin::engine {

namespace {
// Enough to start on: the worker, woken by the new voice, fills the rest.
constexpr std::size_t kFirstFillFrames = 12000;
} // namespace

StreamedSource::StreamedSource(SoundFile file, int outputRate, std::size_t bufferFrames,
                               Handover handover, std::size_t keepFrames, VariationSwitch vary,
                               std::uint64_t seed)
    : path_(file.path()), loop_(std::move(vary), seed) {
    file.checkEndIsReachable();
    producer_ = std::make_unique<LoopProducer>(std::move(file), outputRate);
    loopFrames_ = producer_->loopFrames();
    unsettledFrames_ = producer_->unsettledFrames();
    ring_ = std::make_unique<SpscRing<std::int16_t>>(
        (std::max(bufferFrames, 4 * producer_->maxChunkFrames()) + keepFrames) * 2, keepFrames * 2);
    if (handover == Handover::ToClip && loopFrames_ > 0) {
        handoff_ = std::make_shared<ClipHandoff>();
    }
    fill(kFirstFillFrames);
    countMemory();
}

void StreamedSource::countMemory() {
    std::size_t bytes = sizeof(*this);
    if (producer_) {
        bytes += (ring_->capacity() + 1 + chunk_.capacity() + stereo_.capacity()) *
                     sizeof(std::int16_t) +
                 sizeof(LoopProducer) + producer_->memoryBytes();
    }
    ownBytes_.store(bytes, std::memory_order_relaxed);
}

void StreamedSource::read(float* stereo, std::size_t frames) noexcept {
    if (clip_ == nullptr) {
        takeClipWhenReady();
    }
    if (clip_ != nullptr) {
        loop_.read(stereo, frames);
        return;
    }
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t want = std::min(frames - done, kReadBlockFrames);
        const std::size_t got = ring_->popSome(block_.data(), 2 * want) / 2;
        for (std::size_t i = 0; i < 2 * got; ++i) {
            stereo[2 * done + i] = fromSample16(block_[i]);
        }
        done += got;
        if (got < want) {
            std::fill(stereo + 2 * done, stereo + 2 * frames, 0.0f);
            underruns_.fetch_add(frames - done, std::memory_order_relaxed);
            break;
        }
    }
    // The ring holds the loop from its first frame on, so what came out of it says where
    // in the loop the voice is.
    streamedFrames_ += done;
}

bool StreamedSource::canRewind(std::size_t frames) const noexcept {
    if (clip_ != nullptr) {
        // Back to before the clip was taken up the loop plays the same samples the stream did.
        return loop_.canRewind(frames);
    }
    // Frames the ring ran dry for were never taken from it, so they are not kept either.
    return 2 * frames <= ring_->kept();
}

void StreamedSource::rewind(std::size_t frames) noexcept {
    if (clip_ != nullptr) {
        loop_.rewind(frames);
        return;
    }
    ring_->unpop(2 * frames);
    streamedFrames_ -= frames;
}

void StreamedSource::takeClipWhenReady() noexcept {
    // The first frames of a resampled stream are not yet what the clip holds there.
    if (handoff_ == nullptr || streamedFrames_ < unsettledFrames_) {
        return;
    }
    const Clip* clip = handoff_->ready();
    if (clip == nullptr) {
        return;
    }
    loop_.begin(*clip, streamedFrames_ % clip->frames);
    clip_ = clip;
    switched_.store(true, std::memory_order_release);
}

std::size_t StreamedSource::refill() noexcept {
    if (producer_ == nullptr) {
        return 0;
    }
    if (switched_.load(std::memory_order_acquire)) {
        releaseStream();
        return 0;
    }
    if (broken_) {
        return 0;
    }
    try {
        const std::size_t added = fill(ring_->capacity() / 2);
        countMemory();
        freeAfterRefill_ = ring_->freeSpace();
        return added;
    } catch (...) {
        broken_ = true;
        return 0;
    }
}

// The audio thread no longer looks at the ring once it has switched.
void StreamedSource::releaseStream() {
    producer_.reset();
    ring_.reset();
    chunk_ = {};
    stereo_ = {};
    countMemory();
}

bool StreamedSource::readSinceLastRefill() const {
    return producer_ != nullptr && !broken_ && ring_->freeSpace() > freeAfterRefill_;
}

std::size_t StreamedSource::fill(std::size_t upToFrames) {
    std::size_t added = 0;
    const std::size_t chunkFrames = producer_->maxChunkFrames();
    while (added < upToFrames && ring_->freeSpace() >= 2 * chunkFrames) {
        added += pushChunk();
    }
    return added;
}

std::size_t StreamedSource::pushChunk() {
    producer_->produce(chunk_);
    const std::vector<std::int16_t>* stereo = &chunk_;
    if (producer_->channels() == 1) {
        stereo_.resize(chunk_.size() * 2);
        for (std::size_t i = 0; i < chunk_.size(); ++i) {
            stereo_[2 * i] = stereo_[2 * i + 1] = chunk_[i];
        }
        stereo = &stereo_;
    }
    // fill() made sure it all fits.
    return ring_->pushSome(stereo->data(), stereo->size()) / 2;
}

} // namespace velkin::engine
