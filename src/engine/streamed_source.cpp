#include "streamed_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velkin::engine {

namespace {
constexpr std::size_t kChunkFrames = 2048;
}

StreamedSource::StreamedSource(SoundFile file, int outputRate, std::size_t bufferFrames)
    : file_(std::move(file)), ring_(std::max(bufferFrames, 4 * kChunkFrames) * 2) {
    file_.checkEndIsReachable();
    if (file_.sampleRate() != outputRate) {
        // One continuous resampler across every wrap of the file keeps the seam smooth.
        resampler_ =
            std::make_unique<StreamResampler>(file_.sampleRate(), outputRate, file_.channels());
    }
    decoded_.resize(kChunkFrames * static_cast<std::size_t>(file_.channels()));
    fill();
    file_.throwIfDecodeFailed();
}

std::size_t StreamedSource::ownMemoryBytes() const {
    return sizeof(*this) + (ring_.capacity() + 1) * sizeof(float) +
           (decoded_.capacity() + converted_.capacity() + stereo_.capacity()) * sizeof(float);
}

void StreamedSource::read(float* stereo, std::size_t frames) noexcept {
    const std::size_t got = ring_.popSome(stereo, frames * 2) / 2;
    if (got < frames) {
        std::fill(stereo + 2 * got, stereo + 2 * frames, 0.0f);
        underruns_.fetch_add(frames - got, std::memory_order_relaxed);
    }
}

std::size_t StreamedSource::refill() noexcept {
    if (broken_) {
        return 0;
    }
    try {
        return fill();
    } catch (...) {
        broken_ = true;
        return 0;
    }
}

std::size_t StreamedSource::fill() {
    std::size_t added = 0;
    const double ratio = resampler_ ? resampler_->ratio() : 1.0;
    // The most one chunk can turn into, with room for what soxr releases late.
    const auto chunkOut = static_cast<std::size_t>(std::ceil(kChunkFrames * ratio)) + 512;
    while (ring_.freeSpace() >= 2 * chunkOut) {
        produceChunk();
        added += ring_.pushSome(stereo_.data(), stereo_.size()) / 2;
    }
    return added;
}

void StreamedSource::produceChunk() {
    file_.readLooping(decoded_.data(), kChunkFrames);
    const std::vector<float>* frames = &decoded_;
    if (resampler_) {
        converted_.clear();
        resampler_->process(decoded_.data(), kChunkFrames, converted_);
        frames = &converted_;
    }
    if (file_.channels() == 2) {
        stereo_.assign(frames->begin(), frames->end());
        return;
    }
    stereo_.resize(frames->size() * 2);
    for (std::size_t i = 0; i < frames->size(); ++i) {
        stereo_[2 * i] = stereo_[2 * i + 1] = (*frames)[i];
    }
}

} // namespace velkin::engine
