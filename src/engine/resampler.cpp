#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>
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

namespace {

// Frames of the loop's end fed ahead of its start, so the resampler has history at the
// first frame. A multiple of L / gcd(L, Lout) makes the lead-in a whole number of output
// frames, which keeps the loop sampled exactly on the source's own grid.
std::size_t leadInFrames(std::size_t inFrames, std::size_t outFrames) {
    constexpr std::size_t kMinimumLeadIn = 4096; // well beyond the filter's reach
    const std::size_t step = inFrames / std::gcd(inFrames, outFrames);
    return (kMinimumLeadIn + step - 1) / step * step;
}

} // namespace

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
    const std::size_t leadIn = leadInFrames(inFrames, outFrames);
    const std::size_t wantedFrom = leadIn / (inFrames / std::gcd(inFrames, outFrames)) *
                                   (outFrames / std::gcd(inFrames, outFrames));
    const std::size_t wantedTo = wantedFrom + outFrames;

    std::vector<float> produced;
    std::vector<float> result;
    result.reserve(outFrames * width);
    // The loop read circularly from leadIn frames before its start, for as long as needed.
    std::size_t position = (inFrames - leadIn % inFrames) % inFrames;
    std::size_t producedFrames = 0;
    while (producedFrames < wantedTo) {
        const std::size_t n = std::min<std::size_t>(inFrames - position, 65536);
        produced.clear();
        resampler.process(in.data() + position * width, n, produced);
        position = (position + n) % inFrames;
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
