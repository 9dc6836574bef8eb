#include "offline_render.h"

#include <cmath>
#include <utility>

namespace velkin {

OfflineRenderer::OfflineRenderer(engine::AudioEngine& engine, float limiterThreshold,
                                 BlockSink sink)
    // One float rounding above the threshold is where the limiter lands a peak.
    : engine_(engine), loudestAllowed_(limiterThreshold * (1.0f + 1e-6f)), sink_(std::move(sink)),
      block_(blockFrames * 2) {}

void OfflineRenderer::render(std::size_t frames) {
    for (std::size_t done = 0; done < frames; done += blockFrames) {
        // Streams are topped up by their worker in real time; this run is faster than that.
        engine_.refillStreams();
        engine_.render(block_.data(), blockFrames);
        checkBlock();
        if (sink_) {
            sink_(block_.data(), blockFrames);
        }
        rendered_ += blockFrames;
    }
    engine_.collectDropped();
}

double OfflineRenderer::renderedSeconds() const {
    return static_cast<double>(rendered_) / engine_.sampleRate();
}

void OfflineRenderer::checkBlock() {
    if (!firstBad_.empty()) {
        return;
    }
    for (std::size_t i = 0; i < block_.size(); ++i) {
        const float sample = block_[i];
        if (!std::isfinite(sample) || std::fabs(sample) > loudestAllowed_) {
            firstBad_ = "sample " + std::to_string(sample) + " at frame " +
                        std::to_string(rendered_ + i / 2);
            return;
        }
    }
}

} // namespace velkin
