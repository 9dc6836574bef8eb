/*
 * Supplies the noise, filters, curves and mixing from which seamless loops are made. Two methods
 * keep the seam hidden: positions wrap modulo the loop length, and filters run round the loop once
 * to settle before the lap that is kept. The filterOnce functions instead start from silence, for
 * single sounds that are mixed in later with addEvent. Most processing is done in place, with
 * withRms and limitPeaks to set the level afterwards.
 */
#include "dsp.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Runs `step(frame, input)` over the loop once to settle its state, then again for output.
template <class Step> void runAroundLoop(Mono& x, Step&& step) {
    // This lap leaves x untouched and only brings the step's state to where it would be after the
    // loop had already played. The kept lap then starts as a continuation of the loop's end,
    // provided the state forgets its zero start within one lap.
    for (std::size_t i = 0; i < x.size(); ++i) {
        (void)step(i, x[i]);
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(step(i, x[i]));
    }
}

// Starts from rest and keeps the length, so any ringing past the last frame is cut off.
template <class Step> void runOnce(Mono& x, Step&& step) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(step(i, x[i]));
    }
}

// Topology-preserving state-variable filter; stays stable while its cutoff moves.
class Svf {
  public:
    Svf(double sampleRate, FilterMode mode, double q) : sampleRate_(sampleRate), mode_(mode) {
        k_ = 1.0 / q;
    }

    void setCutoff(double hz) {
        // tan() runs off to infinity at half the sample rate, so the cutoff stops just short of
        // it, at 23520 Hz for 48 kHz.
        const double limited = std::clamp(hz, 5.0, 0.49 * sampleRate_);
        const double g = std::tan(M_PI * limited / sampleRate_);
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    double process(double x) {
        // v1 is the band-pass and v2 the low-pass output. The two integrator states are then moved
        // on, and since they do not depend on the cutoff, setCutoff may be called between frames.
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        switch (mode_) {
        case FilterMode::Lowpass:
            return v2;
        case FilterMode::Highpass:
            // What remains of the input once the other two parts are taken out.
            return x - k_ * v1 - v2;
        case FilterMode::Bandpass:
            return k_ * v1; // unity gain at the centre, whatever the width
        }
        return v2;
    }

  private:
    double sampleRate_;
    FilterMode mode_;
    double k_ = 1.0;
    // Zero until setCutoff runs, so that must come before the first process(). The fixed filters
    // call it directly, and sweepStep does so at frame 0.
    double a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

// Spares a tan() on most frames; 16 frames are a third of a millisecond at 48 kHz.
constexpr std::size_t cutoffUpdateFrames = 16;

// Holds references to both arguments, so they must outlive the returned step. The frame index
// restarts on the second lap, so the cutoff curve repeats with the loop and should itself meet at
// the seam.
auto sweepStep(Svf& svf, const CutoffAt& cutoffHz) {
    return [&svf, &cutoffHz](std::size_t i, float x) {
        if (i % cutoffUpdateFrames == 0) {
            svf.setCutoff(cutoffHz(i));
        }
        return svf.process(x);
    };
}

auto fixedStep(Svf& svf) {
    return [&svf](std::size_t, float x) { return svf.process(x); };
}

// The % operator keeps the sign of its left side, hence the second step: for i = -1 and n = 10, -1
// + 10 gives 9. n must not be 0.
std::size_t wrap(std::ptrdiff_t i, std::size_t n) {
    const auto m = static_cast<std::ptrdiff_t>(n);
    return static_cast<std::size_t>(((i % m) + m) % m);
}

} // namespace

// Times past the end or before the start land inside the loop: 61 s in a 60 s loop is second 1.
std::size_t LoopShape::at(double second) const {
    return wrap(static_cast<std::ptrdiff_t>(std::llround(second * sampleRate)), frames);
}

// At least one frame, and not wrapped, so a length may exceed the loop.
std::size_t LoopShape::length(double second) const {
    return static_cast<std::size_t>(std::max(1.0, std::round(second * sampleRate)));
}

Mono whiteNoise(Rng& rng, std::size_t frames) {
    Mono x(frames);
    for (auto& s : x) {
        s = static_cast<float>(rng.bipolar());
    }
    return x;
}

Mono pinkNoise(Rng& rng, std::size_t frames) {
    Mono x = whiteNoise(rng, frames);
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    // Three one-pole low-passes with staggered corners add up to a slope near -3 dB per octave.
    // The coefficients work per frame, so the corners move with the sample rate.
    runAroundLoop(x, [&](std::size_t, float w) {
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return 0.25 * (b0 + b1 + b2 + w * 0.1848);
    });
    return x;
}

Mono brownNoise(Rng& rng, std::size_t frames) {
    Mono x = whiteNoise(rng, frames);
    double y = 0.0;
    runAroundLoop(x, [&](std::size_t, float w) {
        // The leak of 0.997 makes old input fade over some hundreds of frames. A pure running sum
        // would wander off and would not settle in the first lap.
        y = 0.997 * y + 0.06 * w;
        return y;
    });
    // The leaky sum boosts a constant offset 0.06 / 0.003 = 20 times, so the small mean of the
    // white noise has to be taken out afterwards.
    double mean = 0.0;
    for (float s : x) {
        mean += s;
    }
    mean /= static_cast<double>(std::max<std::size_t>(1, x.size()));
    for (auto& s : x) {
        s = static_cast<float>(s - mean);
    }
    return x;
}

void filterLoop(Mono& x, double sampleRate, FilterMode mode, double cutoffHz, double q) {
    Svf svf(sampleRate, mode, q);
    svf.setCutoff(cutoffHz);
    runAroundLoop(x, fixedStep(svf));
}

void filterLoop(Mono& x, double sampleRate, FilterMode mode, const CutoffAt& cutoffHz, double q) {
    Svf svf(sampleRate, mode, q);
    runAroundLoop(x, sweepStep(svf, cutoffHz));
}

void filterOnce(Mono& x, double sampleRate, FilterMode mode, double cutoffHz, double q) {
    Svf svf(sampleRate, mode, q);
    svf.setCutoff(cutoffHz);
    runOnce(x, fixedStep(svf));
}

void filterOnce(Mono& x, double sampleRate, FilterMode mode, const CutoffAt& cutoffHz, double q) {
    Svf svf(sampleRate, mode, q);
    runOnce(x, sweepStep(svf, cutoffHz));
}

// framesPerPoint_ is computed from values_, so values_ must stay declared before it in the class.
// It may be fractional: the points need not divide the loop evenly. One point, the minimum, gives
// a constant.
PeriodicCurve::PeriodicCurve(Rng& rng, std::size_t points, std::size_t frames, double lo, double hi)
    : values_(std::max<std::size_t>(points, 1)),
      framesPerPoint_(static_cast<double>(frames) / static_cast<double>(values_.size())) {
    for (auto& v : values_) {
        v = rng.uniform(lo, hi);
    }
}

double PeriodicCurve::operator()(std::size_t frame) const {
    return (*this)(static_cast<double>(frame));
}

double PeriodicCurve::operator()(double frame) const {
    const auto n = static_cast<std::ptrdiff_t>(values_.size());
    const double pos = frame / framesPerPoint_;
    // floor, not a cast, so that negative frames also find the point to their left.
    const auto i = static_cast<std::ptrdiff_t>(std::floor(pos));
    const double t = pos - static_cast<double>(i);
    auto v = [&](std::ptrdiff_t k) { return values_[static_cast<std::size_t>(((k % n) + n) % n)]; };
    // Neighbours are taken across the seam, so the curve closes smoothly. It can overshoot the
    // range of its points: midway between the two ones of 0, 1, 1, 0 it reaches 1.125.
    const double p0 = v(i - 1), p1 = v(i), p2 = v(i + 1), p3 = v(i + 2);
    // Catmull-Rom through the control points.
    return p1 + 0.5 * t *
                    (p2 - p0 +
                     t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
}

// Rounded to a whole number of points, so the spacing is approximate: 60 s at 7 s gives 9 points.
std::size_t pointsEvery(const LoopShape& shape, double seconds) {
    return static_cast<std::size_t>(std::max(2.0, std::round(shape.seconds() / seconds)));
}

// Adds a raised-cosine bump that climbs from 0 to peak over `rise` frames and sinks back over
// `fall`. It wraps past the end and stacks on swells already there; the envelope must not be
// empty.
void addSwell(Mono& envelope, std::size_t start, std::size_t rise, std::size_t fall, double peak) {
    const std::size_t n = envelope.size();
    for (std::size_t k = 0; k < rise + fall; ++k) {
        const double bump = k < rise
                                ? 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(k) / rise)
                                : 0.5 + 0.5 * std::cos(M_PI * static_cast<double>(k - rise) / fall);
        envelope[(start + k) % n] += static_cast<float>(peak * bump);
    }
}

// Constant power: the squares of the gains sum to 1. The centre gives 0.707 to both sides, and -1
// is fully left.
PanGains panGains(double position) {
    const double angle = (std::clamp(position, -1.0, 1.0) + 1.0) * M_PI / 4.0;
    return {std::cos(angle), std::sin(angle)};
}

// An event longer than the loop laps over itself. The loop must have frames unless the event is
// empty.
void addEvent(Stereo& loop, std::size_t start, const Mono& event, PanGains gains) {
    const std::size_t n = loop.frames();
    for (std::size_t k = 0; k < event.size(); ++k) {
        const std::size_t i = (start + k) % n;
        loop.l[i] += static_cast<float>(event[k] * gains.left);
        loop.r[i] += static_cast<float>(event[k] * gains.right);
    }
}

void addEvent(Stereo& loop, std::size_t start, const Stereo& event, double gain) {
    const std::size_t n = loop.frames();
    for (std::size_t k = 0; k < event.frames(); ++k) {
        const std::size_t i = (start + k) % n;
        loop.l[i] += static_cast<float>(event.l[k] * gain);
        loop.r[i] += static_cast<float>(event.r[k] * gain);
    }
}

// Stops at the shorter of the two, without wrapping.
void addScaled(Mono& dst, const Mono& src, double gain) {
    for (std::size_t i = 0; i < dst.size() && i < src.size(); ++i) {
        dst[i] += static_cast<float>(src[i] * gain);
    }
}

void addScaled(Stereo& dst, const Stereo& src, double gain) {
    addScaled(dst.l, src.l, gain);
    addScaled(dst.r, src.r, gain);
}

void multiply(Mono& x, const Mono& envelope) {
    for (std::size_t i = 0; i < x.size() && i < envelope.size(); ++i) {
        x[i] *= envelope[i];
    }
}

void scale(Stereo& x, double gain) {
    for (auto* ch : {&x.l, &x.r}) {
        for (auto& s : *ch) {
            s = static_cast<float>(s * gain);
        }
    }
}

// Mixes by amplitude, so independent noises of equal level come out quieter: a share of 0.7 leaves
// about 0.76 of their RMS. left and right must be at least as long as shared.
Stereo spread(const Mono& shared, const Mono& left, const Mono& right, double privateShare) {
    Stereo out(shared.size());
    const double common = 1.0 - privateShare;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        out.l[i] = static_cast<float>(common * shared[i] + privateShare * left[i]);
        out.r[i] = static_cast<float>(common * shared[i] + privateShare * right[i]);
    }
    return out;
}

// Looks at the samples alone; peaks between them, which measureLoudness estimates, can be higher.
double peakOf(const Stereo& x) {
    double peak = 0.0;
    for (std::size_t i = 0; i < x.frames(); ++i) {
        peak = std::max({peak, std::fabs(double(x.l[i])), std::fabs(double(x.r[i]))});
    }
    return peak;
}

void echoLoop(Stereo& x, double sampleRate, const std::vector<EchoTap>& taps) {
    // Taps read this copy, so they do not echo one another and nothing written past the seam is
    // echoed again.
    const Stereo dry = x;
    const std::size_t n = x.frames();
    for (const auto& tap : taps) {
        const auto delay = static_cast<std::size_t>(std::llround(tap.delaySeconds * sampleRate));
        const Mono& fromL = tap.swapSides ? dry.r : dry.l;
        const Mono& fromR = tap.swapSides ? dry.l : dry.r;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + delay) % n;
            x.l[j] += static_cast<float>(tap.gain * fromL[i]);
            x.r[j] += static_cast<float>(tap.gain * fromR[i]);
        }
    }
}

// Finds the gain each loud frame needs, spreads it over `radius` frames on both sides, then
// smooths the gains so that they change gradually. Both sides share one gain, which keeps the
// stereo image still.
void limitPeaks(Stereo& x, double ceiling, std::size_t radius) {
    const std::size_t n = x.frames();
    std::vector<double> gain(n, 1.0);
    const auto r = static_cast<std::ptrdiff_t>(radius);
    for (std::size_t i = 0; i < n; ++i) {
        const double peak = std::max(std::fabs(double(x.l[i])), std::fabs(double(x.r[i])));
        if (peak <= ceiling) {
            continue;
        }
        // A peak of 1.2 under a ceiling of 0.9 needs 0.75. Where spans overlap, the smallest gain
        // wins.
        const double need = ceiling / peak;
        for (std::ptrdiff_t d = -r; d <= r; ++d) {
            double& g = gain[wrap(static_cast<std::ptrdiff_t>(i) + d, n)];
            g = std::min(g, need);
        }
    }
    // A moving average over the same radius keeps every peak under the ceiling, because each
    // value averaged near a peak is already at most that peak's need.
    std::vector<double> prefix(n + 1, 0.0);
    // Running totals let the average below take a few subtractions, whatever the radius.
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + gain[i];
    }
    auto sumRange = [&](std::ptrdiff_t from, std::ptrdiff_t to) { // inclusive, may wrap
        double s = 0.0;
        // Splits the range at the seam. With n = 10, the range -2..1 is summed as 8..9 and then
        // 0..1.
        for (std::ptrdiff_t k = from; k <= to;) {
            const std::size_t a = wrap(k, n);
            const std::size_t b = std::min(n - 1, a + static_cast<std::size_t>(to - k));
            s += prefix[b + 1] - prefix[a];
            k += static_cast<std::ptrdiff_t>(b - a + 1);
        }
        return s;
    };
    const double width = static_cast<double>(2 * radius + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::ptrdiff_t>(i);
        const double g = sumRange(c - r, c + r) / width;
        x.l[i] = static_cast<float>(x.l[i] * g);
        x.r[i] = static_cast<float>(x.r[i] * g);
    }
}

// Calls the generator three times, so shared and private parts are independent of each other.
Stereo noisePair(Rng& rng, std::size_t frames, Mono (*noise)(Rng&, std::size_t),
                 double privateShare) {
    const Mono shared = noise(rng, frames);
    const Mono left = noise(rng, frames);
    const Mono right = noise(rng, frames);
    return spread(shared, left, right, privateShare);
}

// The sides are filtered separately, so neither state leaks into the other.
void filterLoop(Stereo& x, double sampleRate, FilterMode mode, double cutoffHz, double q) {
    filterLoop(x.l, sampleRate, mode, cutoffHz, q);
    filterLoop(x.r, sampleRate, mode, cutoffHz, q);
}

void filterLoop(Stereo& x, double sampleRate, FilterMode mode, const CutoffAt& cutoffHz, double q) {
    filterLoop(x.l, sampleRate, mode, cutoffHz, q);
    filterLoop(x.r, sampleRate, mode, cutoffHz, q);
}

void multiply(Stereo& x, const Mono& envelope) {
    multiply(x.l, envelope);
    multiply(x.r, envelope);
}

Stereo lowRumble(const LoopShape& shape, Rng& rng, double cutoffHz, double privateShare) {
    Stereo low = noisePair(rng, shape.frames, brownNoise, privateShare);
    filterLoop(low, shape.sampleRate, FilterMode::Lowpass, cutoffHz, 0.7);
    return withRms(low, 1.0);
}

Mono envelopeOf(std::size_t frames, const std::function<double(std::size_t)>& value) {
    Mono out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<float>(value(i));
    }
    return out;
}

// Rounds to whole cycles per loop so that an oscillation meets itself at the seam: 0.13 Hz over 60
// s is 7.8 cycles, which becomes 8, or 0.1333 Hz. The minimum is one cycle.
double loopFrequency(const LoopShape& shape, double hz) {
    const double cycles = std::max(1.0, std::round(hz * shape.seconds()));
    return cycles / shape.seconds();
}

namespace {

double meanSquare(const Mono& x) {
    double sum = 0.0;
    for (float s : x) {
        sum += double(s) * s;
    }
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

} // namespace

// Measures both sides together and scales them alike, so their balance stays. Silence is left as
// it is, since no gain could raise it. The result refers to the argument itself.
Stereo& withRms(Stereo& x, double rms) {
    const double current = std::sqrt(0.5 * (meanSquare(x.l) + meanSquare(x.r)));
    if (current > 0.0) {
        scale(x, rms / current);
    }
    return x;
}

Mono& withRms(Mono& x, double rms) {
    const double current = std::sqrt(meanSquare(x));
    if (current > 0.0) {
        for (auto& s : x) {
            s = static_cast<float>(s * rms / current);
        }
    }
    return x;
}

} // namespace velkin::assetgen
