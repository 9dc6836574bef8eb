#pragma once

namespace velkin::engine {

// A value that moves to its target in a straight line over a fixed number of samples.
// Retargeting starts from wherever the value is now, so a change in mid-ramp never jumps.
class LinearRamp {
  public:
    explicit LinearRamp(float initial = 0.0f) : current_(initial), target_(initial) {}

    void jumpTo(float value) {
        current_ = target_ = value;
        remaining_ = 0;
    }

    void rampTo(float target, int samples) {
        if (target == target_) {
            return;
        }
        target_ = target;
        if (samples <= 0) {
            jumpTo(target);
            return;
        }
        remaining_ = samples;
        step_ = (target_ - current_) / static_cast<float>(samples);
    }

    float next() {
        if (remaining_ > 0) {
            current_ = --remaining_ == 0 ? target_ : current_ + step_;
        }
        return current_;
    }

    float current() const { return current_; }
    float target() const { return target_; }
    bool settled() const { return remaining_ == 0; }
    int remaining() const { return remaining_; }

  private:
    float current_;
    float target_;
    float step_ = 0.0f;
    int remaining_ = 0;
};

} // namespace velkin::engine
