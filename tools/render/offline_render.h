#pragma once

#include "engine/audio_engine.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace velkin {

// Pulls the mix the way the output device and the housekeeping thread would, faster than
// real time, and keeps the first sample that was not a finite value within the limiter's
// threshold.
class OfflineRenderer {
  public:
    static constexpr std::size_t blockFrames = 512;
    // Told every block rendered: interleaved stereo frames.
    using BlockSink = std::function<void(const float* stereo, std::size_t frames)>;

    OfflineRenderer(engine::AudioEngine& engine, float limiterThreshold, BlockSink sink = {});

    // Renders at least `frames` frames, in whole device blocks.
    void render(std::size_t frames);

    std::size_t renderedFrames() const { return rendered_; }
    double renderedSeconds() const;
    // Empty while every sample so far was in range.
    const std::string& firstBadSample() const { return firstBad_; }

  private:
    void checkBlock();

    engine::AudioEngine& engine_;
    float loudestAllowed_;
    BlockSink sink_;
    std::vector<float> block_;
    std::size_t rendered_ = 0;
    std::string firstBad_;
};

} // namespace velkin
