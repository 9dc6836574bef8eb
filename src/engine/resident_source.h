#pragma once

#include "clip.h"
#include "voice_source.h"

#include <memory>

namespace velkin::engine {

// Plays a clip held in memory; many voices may share one clip.
class ResidentSource : public VoiceSource {
  public:
    explicit ResidentSource(std::shared_ptr<const Clip> clip) : clip_(std::move(clip)) {}

    void read(float* stereo, std::size_t frames) noexcept override;
    bool canRewind(std::size_t) const noexcept override { return true; }
    void rewind(std::size_t frames) noexcept override;
    std::size_t ownMemoryBytes() const override { return sizeof(*this); }
    const std::shared_ptr<const Clip>& clip() const { return clip_; }

  private:
    std::shared_ptr<const Clip> clip_;
    std::size_t position_ = 0;
};

} // namespace velkin::engine
