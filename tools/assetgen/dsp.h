#pragma once

#include "rng.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace velkin::assetgen {

using Mono = std::vector<float>;

struct Stereo {
    Mono l;
    Mono r;

    explicit Stereo(std::size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
    std::size_t frames() const { return l.size(); }
};

// Every sound is built as one period of an endless loop: anything that has memory (filters,
// reverb) is run around the loop twice, and events are placed modulo the loop length, so the
// last sample leads into the first exactly as any sample leads into the next.
struct LoopShape {
    double sampleRate;
    std::size_t frames;

    double seconds() const { return static_cast<double>(frames) / sampleRate; }
    std::size_t at(double second) const;     // frame of a time, wrapped into the loop
    std::size_t length(double second) const; // a duration in frames
};

Mono whiteNoise(Rng& rng, std::size_t frames);
Mono pinkNoise(Rng& rng, std::size_t frames);
Mono brownNoise(Rng& rng, std::size_t frames);

enum class FilterMode { Lowpass, Highpass, Bandpass };

using CutoffAt = std::function<double(std::size_t frame)>;

// State-variable filters. The circular forms treat the buffer as one period of a loop; the
// plain forms start from silence, for short events that are then added into a loop.
void filterLoop(Mono& x, double sampleRate, FilterMode mode, double cutoffHz, double q);
void filterLoop(Mono& x, double sampleRate, FilterMode mode, const CutoffAt& cutoffHz, double q);
void filterOnce(Mono& x, double sampleRate, FilterMode mode, double cutoffHz, double q);
void filterOnce(Mono& x, double sampleRate, FilterMode mode, const CutoffAt& cutoffHz, double q);

// A smooth random curve that repeats after `frames`: `points` random values spaced evenly
// around the loop, joined by cubic interpolation.
class PeriodicCurve {
  public:
    PeriodicCurve(Rng& rng, std::size_t points, std::size_t frames, double lo, double hi);
    double operator()(std::size_t frame) const;
    double operator()(double frame) const;

  private:
    std::vector<double> values_;
    double framesPerPoint_;
};

// How many points a PeriodicCurve needs to change about once every `seconds` (at least two).
std::size_t pointsEvery(const LoopShape& shape, double seconds);

// Adds a rise-and-fall bump (raised-cosine rise and fall) to an envelope,
// wrapping past the end of the loop.
void addSwell(Mono& envelope, std::size_t start, std::size_t rise, std::size_t fall, double peak);

// Equal-power gains for a position from -1 (left) to 1 (right).
struct PanGains {
    double left;
    double right;
};
PanGains panGains(double position);

void addEvent(Stereo& loop, std::size_t start, const Mono& event, PanGains gains);
void addEvent(Stereo& loop, std::size_t start, const Stereo& event, double gain);
void addScaled(Mono& dst, const Mono& src, double gain);
void addScaled(Stereo& dst, const Stereo& src, double gain);
void multiply(Mono& x, const Mono& envelope);
void scale(Stereo& x, double gain);

// A stereo bed from three noises: one shared by both sides and one private to each side.
Stereo spread(const Mono& shared, const Mono& left, const Mono& right, double privateShare);

struct ReverbParams {
    double roomSize = 0.8; // 0..1, longer tail when larger
    double damping = 0.5;  // 0..1, darker tail when larger
    double width = 1.0;
    double wet = 0.3;
    double dry = 1.0;
    double preDelaySeconds = 0.0;
};
void reverbLoop(Stereo& x, double sampleRate, const ReverbParams& params);

struct EchoTap {
    double delaySeconds;
    double gain;
    bool swapSides;
};
void echoLoop(Stereo& x, double sampleRate, const std::vector<EchoTap>& taps);

// Brings every sample under `ceiling` with a smooth gain that never exceeds what each peak
// needs; `radius` frames of attack and release on either side of a peak.
void limitPeaks(Stereo& x, double ceiling, std::size_t radius);

double peakOf(const Stereo& x);

// Conveniences for treating both sides alike.
Stereo noisePair(Rng& rng, std::size_t frames, Mono (*noise)(Rng&, std::size_t),
                 double privateShare);
void filterLoop(Stereo& x, double sampleRate, FilterMode mode, double cutoffHz, double q);
void filterLoop(Stereo& x, double sampleRate, FilterMode mode, const CutoffAt& cutoffHz, double q);
void multiply(Stereo& x, const Mono& envelope);
// Scales to the given root-mean-square level, so layers are mixed by level, not by accident of
// how much of a noise a filter lets through.
Stereo& withRms(Stereo& x, double rms);
Mono& withRms(Mono& x, double rms);
// Brown noise under a low-pass at unit root-mean-square level: the low roar beneath surf, wind,
// fire and water.
Stereo lowRumble(const LoopShape& shape, Rng& rng, double cutoffHz, double privateShare);
Mono envelopeOf(std::size_t frames, const std::function<double(std::size_t)>& value);

// A whole number of cycles per loop, as close as possible to `hz`, so oscillators loop cleanly.
double loopFrequency(const LoopShape& shape, double hz);

} // namespace velkin::assetgen
