#pragma once

#include <cstdint>

namespace velkin::engine {

// A straight line from wherever the level is to a new one, over any number of frames. Each
// value is worked out from the start rather than by adding a step, so that a fade of half a
// minute (1.4 million steps of a float) lands exactly on its level without a last jump.
class MixFade {
  public:
    explicit MixFade(float level = 1.0f) : from_(level), to_(level) {}

    void startTo(float level, std::int64_t frames) {
        from_ = current();
        to_ = level;
        total_ = frames > 0 ? frames : 0;
        done_ = 0;
    }

    float next() {
        if (done_ < total_) {
            ++done_;
        }
        return current();
    }

    float current() const {
        if (done_ >= total_) {
            return to_;
        }
        const double along = static_cast<double>(done_) / static_cast<double>(total_);
        return static_cast<float>(from_ + (static_cast<double>(to_) - from_) * along);
    }

    bool settled() const { return done_ >= total_; }

  private:
    float from_;
    float to_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
};

} // namespace velkin::engine
