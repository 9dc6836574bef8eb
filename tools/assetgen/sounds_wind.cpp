// Wind: steady low noise of moving air whose gusts change its level on several time scales at
// once, with a fast turbulent flutter on top; whistles are separate narrow resonances that
// sing only while a gust is strong. The colour stays put: wind that sweeps a filter on a clock
// is what gives synthetic wind away.
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct WindStyle {
    std::vector<Scale> gusts;
    double turbulence;  // depth of the 5-20 Hz flutter
    double bodyHz;      // where the roar of the air rolls off
    double rustleHz;    // centre of the softer rustle above it
    double rustleLevel; // relative to the body
    double hissLevel;   // the faint high hiss of air in things, relative to the body
    double whistleHz[2];
    double whistleLevel;
    double whistleGate; // gust level above which the whistles sing
};

Mono turbulence(const LoopShape& shape, Rng& rng, double depth) {
    return multiScaleLevel(shape, rng, {{0.12, 0.5 * depth}, {0.06, 0.35 * depth}});
}

// The roar: brown noise of the air, shared between the ears at the bottom, private higher up.
Stereo airBody(const LoopShape& shape, Rng& rng, double bodyHz) {
    Stereo body = noisePair(rng, shape.frames, brownNoise, 0.5);
    filterLoop(body, shape.sampleRate, FilterMode::Highpass, 25.0, 0.7);
    filterLoop(body, shape.sampleRate, FilterMode::Lowpass, bodyHz, 0.7);
    return withRms(body, 1.0);
}

Stereo rustle(const LoopShape& shape, Rng& rng, double centreHz) {
    Stereo air = noisePair(rng, shape.frames, pinkNoise, 0.8);
    filterLoop(air, shape.sampleRate, FilterMode::Bandpass, centreHz, 0.7);
    return withRms(air, 1.0);
}

Stereo hiss(const LoopShape& shape, Rng& rng) {
    Stereo air = noisePair(rng, shape.frames, pinkNoise, 0.9);
    filterLoop(air, shape.sampleRate, FilterMode::Highpass, 1500.0, 0.7);
    filterLoop(air, shape.sampleRate, FilterMode::Lowpass, 7000.0, 0.7);
    return withRms(air, 1.0);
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
    const Mono gust = multiScaleLevel(shape, rng, style.gusts);
    const Mono flutter = turbulence(shape, rng, style.turbulence);
    Stereo out = airBody(shape, rng, style.bodyHz);
    multiply(out, gust);
    multiply(out, flutter);
    // The rustle follows the gusts with its own flutter, so the bands do not move in lockstep.
    // Leaves and edges answer each gust in their own time, so the rustle follows it only in part.
    Stereo air = rustle(shape, rng, style.rustleHz);
    multiply(air, gust);
    multiply(air, multiScaleLevel(shape, rng, {{2.5, 0.3}, {0.8, 0.2}}));
    multiply(air, turbulence(shape, rng, style.turbulence));
    addScaled(out, air, style.rustleLevel);
    Stereo high = hiss(shape, rng);
    multiply(high, gust);
    multiply(high, multiScaleLevel(shape, rng, {{2.0, 0.3}, {0.6, 0.2}}));
    multiply(high, flutter);
    addScaled(out, high, style.hissLevel);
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
                    {{{9.0, 0.3}, {3.0, 0.25}, {1.1, 0.15}},
                     0.35,
                     220.0,
                     450.0,
                     0.25,
                     0.03,
                     {520.0, 0.0},
                     0.05,
                     1.3});
}

Stereo makeWindGust(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{6.0, 0.3}, {2.2, 0.4}, {0.9, 0.25}},
                     0.3,
                     260.0,
                     550.0,
                     0.3,
                     0.035,
                     {610.0, 0.0},
                     0.06,
                     1.4});
}

Stereo makeWindHowl(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{8.0, 0.35}, {2.8, 0.25}, {1.0, 0.12}},
                     0.2,
                     200.0,
                     420.0,
                     0.2,
                     0.025,
                     {330.0, 495.0},
                     0.22,
                     1.0});
}

Stereo makeWindDraft(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{7.0, 0.2}, {2.0, 0.15}, {0.7, 0.1}},
                     0.35,
                     300.0,
                     1100.0,
                     0.45,
                     0.06,
                     {1150.0, 0.0},
                     0.08,
                     1.0});
}

Stereo makeWindSoft(const LoopShape& shape, Rng& rng) {
    return windLoop(shape, rng,
                    {{{10.0, 0.3}, {3.5, 0.2}, {1.4, 0.1}},
                     0.15,
                     200.0,
                     400.0,
                     0.2,
                     0.02,
                     {0.0, 0.0},
                     0.0,
                     9.0});
}

} // namespace velkin::assetgen
