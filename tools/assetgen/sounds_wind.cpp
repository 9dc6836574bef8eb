// Wind: moving air whose gusts change its level on several time scales at once, with a fast
// turbulent flutter on top. Measured against field recordings, the air's energy is spread
// evenly over the octaves from about 100 to 800 Hz, above the deep rumble of pressure that a
// microphone in the wind picks up, and falls away above; its bands rise and fall together more
// than independent noises would, and the faint hiss up high flickers across its band at once;
// whistles are separate narrow resonances that sing only while a gust is strong. The colour
// stays put: wind that sweeps a filter on a clock is what gives synthetic wind away.
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct WindStyle {
    std::vector<Scale> gusts;
    double turbulence;      // depth of the flutter of the roar, below 250 Hz
    double upperTurbulence; // and of the air above it, which the hiss follows too
    double rumbleLevel;     // the pressure rumble under 50 Hz, relative to the air
    double airLowHz;        // the band of the air itself
    double airHighHz;
    double hissLevel;   // the faint high hiss of air in things, relative to the air
    double hissFlicker; // depth of the fast flicker shared across the hiss
    double whistleHz[2];
    double whistleLevel;
    double whistleGate; // gust level above which the whistles sing
};

// The flutter of turbulent air, one curve that each band follows to its own depth: the
// recordings' bands move together more than independent flutters would let them.
class Turbulence {
  public:
    Turbulence(const LoopShape& shape, Rng& rng)
        : slow_(smoothNoise(shape, rng, 0.12)), fast_(smoothNoise(shape, rng, 0.06)) {}

    Mono at(double depth) const {
        return envelopeOf(slow_.size(), [&](std::size_t i) {
            return std::max(0.0, 1.0 + depth * (0.5 * slow_[i] + 0.35 * fast_[i]));
        });
    }

  private:
    Mono slow_;
    Mono fast_;
};

// Noise of one colour between two corners; `privateShare` of each channel is its own.
Stereo bandNoise(const LoopShape& shape, Rng& rng, Mono (*colour)(Rng&, std::size_t),
                 double privateShare, double lowHz, double highHz) {
    Stereo band = noisePair(rng, shape.frames, colour, privateShare);
    filterLoop(band, shape.sampleRate, FilterMode::Highpass, lowHz, 0.7);
    filterLoop(band, shape.sampleRate, FilterMode::Lowpass, highHz, 0.7);
    return band;
}

// The slow swell of pressure as a gust reaches the microphone: shared by both ears.
Stereo rumble(const LoopShape& shape, Rng& rng) {
    Stereo low = bandNoise(shape, rng, brownNoise, 0.2, 20.0, 45.0);
    return withRms(low, 1.0);
}

// The air: pink noise, so equal energy in every octave of its band, as the recordings have it
// from about 100 Hz to 800 Hz.
Stereo air(const LoopShape& shape, Rng& rng, double lowHz, double highHz) {
    return bandNoise(shape, rng, pinkNoise, 0.5, lowHz, highHz);
}

Stereo hiss(const LoopShape& shape, Rng& rng) {
    Stereo high = bandNoise(shape, rng, pinkNoise, 0.9, 1500.0, 7000.0);
    return withRms(high, 1.0);
}

// Turbulence at the ear flickers faster than the air flutters, up to some 30 Hz, and across the
// whole hiss at once. The curve is squared so that it stays above zero without being clipped.
Mono flicker(const LoopShape& shape, Rng& rng, double depth) {
    Mono fast = whiteNoise(rng, shape.frames);
    filterLoop(fast, shape.sampleRate, FilterMode::Lowpass, 30.0, 0.7);
    filterLoop(fast, shape.sampleRate, FilterMode::Lowpass, 30.0, 0.7);
    withRms(fast, 1.0);
    return envelopeOf(shape.frames, [&](std::size_t i) {
        const double v = 1.0 + depth * fast[i];
        return std::max(0.0, v) * std::max(0.0, v);
    });
}

// A narrow resonance that sings when the gust passes `gate`, its pitch rising a little with
// the wind's speed.
Stereo whistle(const LoopShape& shape, Rng& rng, const Mono& gust, double hz, double gate) {
    Stereo tone = noisePair(rng, shape.frames, whiteNoise, 0.6);
    filterLoop(
        tone, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return hz * (0.94 + 0.06 * std::min(1.5, double(gust[i]))); }, 30.0);
    filterLoop(
        tone, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return hz * (0.94 + 0.06 * std::min(1.5, double(gust[i]))); }, 30.0);
    multiply(withRms(tone, 1.0), envelopeOf(shape.frames, [&](std::size_t i) {
                 const double over = std::max(0.0, double(gust[i]) - gate);
                 return over * over * 4.0;
             }));
    return tone;
}

Stereo windLoop(const LoopShape& shape, Rng& rng, const WindStyle& style) {
    constexpr double splitHz = 250.0;
    const Mono gust = multiScaleLevel(shape, rng, style.gusts);
    const Turbulence turbulence(shape, rng);
    // The roar flutters less than the air above it, which smaller eddies break up faster.
    Stereo out = air(shape, rng, style.airLowHz, splitHz);
    multiply(out, gust);
    multiply(out, turbulence.at(style.turbulence));
    const Mono flutter = turbulence.at(style.upperTurbulence);
    Stereo upper = air(shape, rng, splitHz, style.airHighHz);
    multiply(upper, gust);
    multiply(upper, flutter);
    addScaled(out, upper, 1.0);
    withRms(out, 1.0);
    Stereo low = rumble(shape, rng);
    multiply(low, gust);
    multiply(low, multiScaleLevel(shape, rng, {{1.5, 0.3}, {0.4, 0.2}}));
    addScaled(out, low, style.rumbleLevel);
    Stereo high = hiss(shape, rng);
    // Turbulence up high grows faster than the roar with the wind's speed.
    multiply(high, gust);
    multiply(high, gust);
    multiply(high, flutter);
    multiply(high, flicker(shape, rng, style.hissFlicker));
    addScaled(out, withRms(high, 1.0), style.hissLevel);
    for (double hz : style.whistleHz) {
        if (hz > 0.0 && style.whistleLevel > 0.0) {
            addScaled(out, whistle(shape, rng, gust, hz, style.whistleGate), style.whistleLevel);
        }
    }
    narrowBass(out, shape.sampleRate, 600.0, 0.55);
    return out;
}

} // namespace

Stereo makeWind(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{9.0, 0.45}, {3.0, 0.35}, {1.1, 0.26}},
                     0.32,
                     0.5,
                     1.27,
                     120.0,
                     740.0,
                     0.052,
                     0.047,
                     {520.0, 0.0},
                     0.05,
                     1.3});
}

Stereo makeWindGust(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{6.0, 0.3}, {2.2, 0.31}, {0.9, 0.29}},
                     0.0,
                     0.34,
                     0.93,
                     80.0,
                     900.0,
                     0.062,
                     0.044,
                     {610.0, 0.0},
                     0.06,
                     1.4});
}

Stereo makeWindHowl(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{8.0, 0.35}, {2.8, 0.35}, {1.0, 0.26}},
                     0.29,
                     0.5,
                     0.26,
                     40.0,
                     640.0,
                     0.047,
                     0.05,
                     {330.0, 495.0},
                     0.22,
                     1.0});
}

Stereo makeWindDraft(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{7.0, 0.25}, {2.0, 0.4}, {0.7, 0.25}},
                     0.0,
                     0.32,
                     1.35,
                     75.0,
                     1000.0,
                     0.07,
                     0.076,
                     {1150.0, 0.0},
                     0.08,
                     1.0});
}

Stereo makeWindSoft(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{3.5, 0.26}, {1.4, 0.15}},
                     0.41,
                     0.56,
                     0.88,
                     68.0,
                     650.0,
                     0.045,
                     0.063,
                     {0.0, 0.0},
                     0.0,
                     9.0});
}

} // namespace velkin::assetgen
