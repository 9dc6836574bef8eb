#pragma once

#include "engine/clip.h"
#include "engine/varied_loop.h"
#include "engine/voice_source.h"

#include <memory>

namespace velkin::engine {

// Plays a clip held in memory; many voices may share one clip. Without a switch, or with it
// off, the clip plays as an exact loop.
class ResidentSource : public VoiceSource {
  public:
    explicit ResidentSource(std::shared_ptr<const Clip> clip, VariationSwitch vary = nullptr,
                            std::uint64_t seed = 0)
        : clip_(std::move(clip)), loop_(std::move(vary), seed) {
        loop_.begin(*clip_, 0);
    }

    void read(float* stereo, std::size_t frames) noexcept override { loop_.read(stereo, frames); }
    bool canRewind(std::size_t frames) const noexcept override { return loop_.canRewind(frames); }
    void rewind(std::size_t frames) noexcept override { loop_.rewind(frames); }
    std::size_t ownMemoryBytes() const override { return sizeof(*this) + loop_.memoryBytes(); }
    const std::shared_ptr<const Clip>& clip() const { return clip_; }
    const VariedLoop& loop() const { return loop_; }

  private:
    std::shared_ptr<const Clip> clip_;
    VariedLoop loop_;
};

} // namespace velkin::engine
