// Steam: a kettle on the boil (after Farnell's boiling water). Under the lid the water roars and
// bubbles: vapour bubbles form on the hot base and collapse, a dense grainy roar, and those that
// reach the surface burst there, ringing at their Minnaert pitch, most of them between 350 and
// 800 Hz. The boil comes in surges of a few seconds as the heat drives it harder and eases; in a
// surge the bubbles come faster and bigger, so the kettle is louder and darker at once, being more
// water and no more steam. From the spout the steam jets in a steady, bright hiss that turbulence
// shakes.
#include "events.h"
#include "recipes.h"
#include "scatter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velkin::assetgen {

namespace {

// Turbulence: low-passed noise around 1, never negative.
Mono turbulence(const LoopShape& shape, Rng& rng, double hz, double depth) {
    Mono n = whiteNoise(rng, shape.frames);
    filterLoop(n, shape.sampleRate, FilterMode::Lowpass, hz, 0.7);
    filterLoop(n, shape.sampleRate, FilterMode::Lowpass, hz, 0.7);
    withRms(n, depth);
    for (auto& s : n) {
        s = static_cast<float>(std::max(0.3, 1.0 + s));
    }
    return n;
}

// How hard the water boils, around 1: surges of a few seconds, never quite still.
Mono boilStrength(const LoopShape& shape, Rng& rng) {
    Mono strength = multiScaleLevel(shape, rng, {{3.0, 0.35}, {0.9, 0.2}});
    for (auto& s : strength) {
        s = std::max(s, 0.2f);
    }
    return strength;
}

// The spout's jet: broadband hiss brightest around a few kHz, its level and pitch shaken
// by turbulence but steady in the long run.
Stereo jet(const LoopShape& shape, Rng& rng) {
    const Mono pressure = multiScaleLevel(shape, rng, {{5.0, 0.05}});
    const Mono swirl = turbulence(shape, rng, 25.0, 0.15);
    const Mono pitch = turbulence(shape, rng, 6.0, 0.12);
    Stereo hiss = noisePair(rng, shape.frames, whiteNoise, 0.55);
    filterLoop(hiss, shape.sampleRate, FilterMode::Highpass, 1200.0, 0.7);
    filterLoop(hiss, shape.sampleRate, FilterMode::Lowpass, 11000.0, 0.7);
    withRms(hiss, 1.0);
    // The spout's broad resonance, which the turbulence pushes up and down a little.
    Stereo resonance = noisePair(rng, shape.frames, whiteNoise, 0.35);
    filterLoop(
        resonance, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return 3000.0 * pitch[i] * (0.9 + 0.2 * pressure[i]); }, 2.2);
    addScaled(hiss, withRms(resonance, 1.0), 0.7);
    Mono level = pressure;
    multiply(level, swirl);
    multiply(hiss, level);
    return withRms(hiss, 1.0);
}

// Vapour collapsing on the base and the bubbles too many to hear apart: a grainy roar across
// the bubbles' own band, rising with the boil.
Stereo seething(const LoopShape& shape, Rng& rng, const Mono& strength) {
    Stereo roar = noisePair(rng, shape.frames, whiteNoise, 0.6);
    filterLoop(roar, shape.sampleRate, FilterMode::Bandpass, 750.0, 0.6);
    filterLoop(roar, shape.sampleRate, FilterMode::Lowpass, 1800.0, 0.7);
    multiply(roar, flutter(shape, rng, 40.0, 0.25));
    multiply(roar, strength);
    // The pot's own body, shaken by the boil.
    Stereo body = noisePair(rng, shape.frames, pinkNoise, 0.3);
    filterLoop(body, shape.sampleRate, FilterMode::Bandpass, 140.0, 0.8);
    multiply(body, strength);
    addScaled(roar, withRms(body, 1.0), 0.25);
    return withRms(roar, 1.0);
}

// A bubble bursting at the surface: its Minnaert ring (f r = 3.3 m/s), the 4-9 mm radii of a
// rolling boil's bubbles putting most at 350-800 Hz, where the boiling water is fullest; and
// for the larger ones the splash of the film breaking, a click reaching a few kHz.
void addBurst(Stereo& out, const LoopShape& shape, Rng& rng, double t, double s) {
    // Radii spread about half an octave either side (logNormalGain's decibels are of
    // amplitude, so 3.3 dB is a factor of 1.46).
    const double size = std::clamp(logNormalGain(rng, 1.0, 3.3), 0.35, 2.8);
    const double hz = 560.0 * size / (0.7 + 0.3 * s);
    // Damped as a bubble of this size is: some ten to thirty cycles before it has fallen 20 dB.
    const Mono ring =
        bubble(shape.sampleRate, hz, rng.uniform(0.03, 0.15), rng.uniform(0.008, 0.025));
    const double gain = s * logNormalGain(rng, 1.0, 4.0);
    const PanGains pan = panGains(rng.uniform(-0.5, 0.5));
    addEvent(out, shape.at(t), ring, {gain * pan.left, gain * pan.right});
    if (hz < 600.0 && rng.uniform() < 0.5) {
        Mono splash = noiseBurst(rng, shape.sampleRate, rng.uniform(0.001, 0.003));
        filterOnce(splash, shape.sampleRate, FilterMode::Bandpass, rng.uniform(1500.0, 3500.0),
                   0.7);
        const double click = 0.5 * gain;
        addEvent(out, shape.at(t), splash, {click * pan.left, click * pan.right});
    }
}

// Bubbles bursting at the surface, faster and bigger (lower) the harder the water boils.
Stereo bubbling(const LoopShape& shape, Rng& rng, const Mono& strength) {
    Stereo out(shape.frames);
    // Candidates at the most a hard boil makes, each kept as often as the boil is strong.
    constexpr double mostPerSecond = 100.0;
    constexpr double hardest = 2.5;
    for (double t : poissonTimes(rng, shape.seconds(), mostPerSecond)) {
        const double s = strength[shape.at(t)];
        if (rng.uniform() * hardest > s) {
            continue;
        }
        addBurst(out, shape, rng, t, s);
    }
    return withRms(out, 1.0);
}

} // namespace

Stereo makeSteam(const LoopShape& shape, Rng& rng) {
    const Mono strength = boilStrength(shape, rng);
    Stereo kettle = jet(shape, rng);
    Stereo seethe = seething(shape, rng, strength);
    Stereo bubbles = bubbling(shape, rng, strength);
    addScaled(kettle, seethe, 0.5);
    addScaled(kettle, bubbles, 0.7);
    narrowBass(kettle, shape.sampleRate, 250.0, 0.75);
    return kettle;
}

} // namespace velkin::assetgen
