#include "engine/loop_producer.h"

#include "engine/clip.h"
#include "engine/load_error.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velkin::engine {

namespace {

constexpr std::size_t kChunkFrames = 2048;
// Far beyond the resampler's reach: after this much input it no longer remembers the
// silence it started from.
constexpr std::size_t kSettleInputFrames = 4096;
// Lengths from here up are libsndfile's way of saying it does not know.
constexpr std::int64_t kUnknownLength = std::int64_t{1} << 48;

} // namespace

LoopProducer::LoopProducer(SoundFile file, int outputRate) : file_(std::move(file)) {
    const std::int64_t declared = file_.declaredFrames();
    const bool knownLength = declared > 0 && declared < kUnknownLength;
    if (file_.sampleRate() == outputRate) {
        loopFrames_ = knownLength ? static_cast<std::size_t>(declared) : 0;
    } else if (knownLength) {
        const double exact = static_cast<double>(declared) * outputRate / file_.sampleRate();
        loopFrames_ = static_cast<std::size_t>(std::max(1.0, std::round(exact)));
        // Rates equal to the two lengths make one pass exactly loopFrames long, so the loop
        // played on and on stays on the same grid as a clip of one pass.
        resampler_ = std::make_unique<StreamResampler>(
            static_cast<double>(declared), static_cast<double>(loopFrames_), file_.channels());
    } else {
        resampler_ =
            std::make_unique<StreamResampler>(file_.sampleRate(), outputRate, file_.channels());
    }
    if (resampler_) {
        unsettledFrames_ =
            static_cast<std::size_t>(std::ceil(kSettleInputFrames * resampler_->ratio()));
    }
    direct16_ = !resampler_ && file_.reads16BitExactly();
    if (!direct16_) {
        input_.resize(kChunkFrames * static_cast<std::size_t>(file_.channels()));
    }
}

std::size_t LoopProducer::maxChunkFrames() const {
    // With room for what soxr releases late.
    return resampler_
               ? static_cast<std::size_t>(std::ceil(kChunkFrames * resampler_->ratio())) + 512
               : kChunkFrames;
}

std::size_t LoopProducer::memoryBytes() const {
    return file_.memoryBytes() + (resampler_ ? resampler_->memoryBytes() : 0) +
           (input_.capacity() + resampled_.capacity()) * sizeof(float);
}

void LoopProducer::produce(std::vector<std::int16_t>& out) {
    if (direct16_) {
        out.resize(kChunkFrames * static_cast<std::size_t>(file_.channels()));
        readLooping(out.data());
        return;
    }
    readLooping(input_.data());
    const std::vector<float>* frames = &input_;
    if (resampler_) {
        resampled_.clear();
        resampler_->process(input_.data(), kChunkFrames, resampled_);
        frames = &resampled_;
    }
    out.resize(frames->size());
    std::transform(frames->begin(), frames->end(), out.begin(), toSample16);
}

template <typename Sample> void LoopProducer::readLooping(Sample* out) {
    const auto width = static_cast<std::size_t>(file_.channels());
    std::size_t wanted = kChunkFrames;
    bool justRewound = false;
    while (wanted > 0) {
        const std::size_t got = file_.read(out, wanted);
        if (got == 0) {
            if (justRewound) {
                throw LoadError(file_.path(), "contains no audio");
            }
            if (firstPassFrames_ == 0) {
                firstPassFrames_ = passFrames_;
                firstPassDamaged_ = file_.decodeFailed();
            }
            file_.rewind();
            passFrames_ = 0;
            justRewound = true;
            continue;
        }
        justRewound = false;
        passFrames_ += got;
        out += got * width;
        wanted -= got;
    }
}

} // namespace velkin::engine
