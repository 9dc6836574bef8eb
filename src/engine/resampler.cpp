#include "engine/resampler.h"

#include <algorithm>
#include <cmath>
#include <soxr.h>
#include <stdexcept>
#include <string>

namespace velkin::engine {

namespace {
// soxr's filter and per-channel state at the quality used here, measured with libsoxr 0.1.3
// (Debian 12) for 22.05 to 96 kHz input at 48 kHz out; most of it is allocated on the first
// chunk processed, not on creation.
constexpr std::size_t kSoxrBytes = 24 * 1024;
constexpr std::size_t kSoxrPerChannelBytes = 140 * 1024;
} // namespace

StreamResampler::StreamResampler(double inputRate, double outputRate, int channels)
    : inputRate_(inputRate), outputRate_(outputRate), channels_(channels) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_ = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error, &io,
                        &quality, nullptr);
    if (error != nullptr) {
        throw std::runtime_error(std::string("resampler: ") + error);
    }
}

StreamResampler::~StreamResampler() {
    soxr_delete(soxr_);
}

std::size_t StreamResampler::memoryBytes() const {
    return kSoxrBytes + kSoxrPerChannelBytes * static_cast<std::size_t>(channels_) +
           scratch_.capacity() * sizeof(float);
}

void StreamResampler::process(const float* in, std::size_t inFrames, std::vector<float>& out) {
    const auto width = static_cast<std::size_t>(channels_);
    const std::size_t capacity =
        static_cast<std::size_t>(std::ceil(static_cast<double>(inFrames) * ratio())) + 256;
    scratch_.resize(capacity * width);
    std::size_t offset = 0;
    // soxr may hold input back when its output space runs short, so keep going until it
    // has taken every frame.
    do {
        std::size_t used = 0;
        std::size_t made = 0;
        soxr_process(soxr_, in + offset * width, inFrames - offset, &used, scratch_.data(),
                     capacity, &made);
        out.insert(out.end(), scratch_.begin(), scratch_.begin() + made * width);
        offset += used;
        if (used == 0 && made == 0) {
            break;
        }
    } while (offset < inFrames);
}

} // namespace velkin::engine
