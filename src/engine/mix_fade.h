#pragma once

#include <cstdint>

namespace velkin::engine {

// A straight line from wherever the level is to a new one, over any number of frames. The
// line is followed in double precision, so that a fade of half a minute (1.4 million steps,
// each far below a float's resolution near 1) lands exactly on its level without a last jump.
class MixFade {
  public:
    explicit MixFade(float level = 1.0f) : level_(level), to_(level) {}

    void startTo(float level, std::int64_t frames) {
        to_ = level;
        left_ = frames > 0 ? frames : 0;
        if (left_ == 0) {
            level_ = level;
            return;
        }
        step_ = (static_cast<double>(level) - level_) / static_cast<double>(left_);
    }

    float next() {
        if (left_ > 0) {
            level_ = --left_ == 0 ? to_ : level_ + step_;
        }
        return static_cast<float>(level_);
    }

    float current() const { return static_cast<float>(level_); }
    bool settled() const { return left_ == 0; }

  private:
    double level_;
    float to_;
    double step_ = 0.0;
    std::int64_t left_ = 0;
};

} // namespace velkin::engine
