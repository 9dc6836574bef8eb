#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <soxr.h>
#include <stdexcept>
#include <string>

namespace velkin::engine {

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

std::vector<float> resampleLoop(const std::vector<float>& in, int channels, double inputRate,
                                double outputRate) {
    const auto width = static_cast<std::size_t>(channels);
    const std::size_t inFrames = in.size() / width;
    const auto outFrames = static_cast<std::size_t>(
        std::max(1.0, std::round(static_cast<double>(inFrames) * outputRate / inputRate)));
    // Rates equal to the two lengths make one pass of the loop exactly outFrames long, so
    // the circular resampling is periodic with that period.
    StreamResampler resampler(static_cast<double>(inFrames), static_cast<double>(outFrames),
                              channels);
    // Passes of the loop fed before the one kept: enough to cover the filter's reach and
    // latency even for very short loops.
    const std::size_t warmup = std::max<std::size_t>(1, 48000 / inFrames + 1);
    const std::size_t wantedFrom = warmup * outFrames;
    const std::size_t wantedTo = wantedFrom + outFrames;
    std::vector<float> produced;
    std::vector<float> result;
    result.reserve(outFrames * width);
    std::size_t producedFrames = 0;
    while (producedFrames < wantedTo) {
        produced.clear();
        resampler.process(in.data(), inFrames, produced);
        const std::size_t count = produced.size() / width;
        const std::size_t from = std::clamp(wantedFrom, producedFrames, producedFrames + count);
        const std::size_t to = std::clamp(wantedTo, producedFrames, producedFrames + count);
        result.insert(result.end(), produced.begin() + (from - producedFrames) * width,
                      produced.begin() + (to - producedFrames) * width);
        producedFrames += count;
    }
    return result;
}

} // namespace velkin::engine
