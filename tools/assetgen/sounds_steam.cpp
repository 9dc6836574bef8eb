// Steam: a jet of vapour through a spout, its level and pitch shaken by turbulence on several time
// scales, over a pot that simmers and now and then bubbles up.
#include "events.h"
#include "recipes.h"
#include "scatter.h"

#include <algorithm>
#include <cmath>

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

void addBubbling(Stereo& out, const LoopShape& shape, Rng& rng) {
    // Bouts of bubbling, a second or two each, at random; single bubbles between them.
    std::vector<double> bubbles = poissonTimes(rng, shape.seconds(), 3.0);
    for (double start : poissonTimes(rng, shape.seconds(), 0.12)) {
        const double length = rng.uniform(0.6, 2.2);
        for (double t : poissonTimes(rng, length, rng.uniform(18.0, 45.0))) {
            bubbles.push_back(start + t);
        }
    }
    for (double t : bubbles) {
        const Mono b = bubble(shape.sampleRate, rng.logUniform(260.0, 900.0), rng.uniform(0.1, 0.5),
                              rng.uniform(0.008, 0.03));
        const double gain = logNormalGain(rng, 0.3, 6.0);
        const PanGains pan = panGains(rng.uniform(-0.4, 0.4));
        addEvent(out, shape.at(t), b, {gain * pan.left, gain * pan.right});
    }
}

} // namespace

Stereo makeSteam(const LoopShape& shape, Rng& rng) {
    const Mono pressure = multiScaleLevel(shape, rng, {{5.0, 0.1}, {0.7, 0.06}});
    const Mono swirl = turbulence(shape, rng, 25.0, 0.22);
    const Mono pitch = turbulence(shape, rng, 6.0, 0.18);

    Stereo hiss = noisePair(rng, shape.frames, whiteNoise, 0.55);
    filterLoop(hiss, shape.sampleRate, FilterMode::Highpass, 1500.0, 0.7);
    filterLoop(hiss, shape.sampleRate, FilterMode::Lowpass, 12000.0, 0.7);
    withRms(hiss, 1.0);
    // The jet's whistle-less roar: a broad resonance that rises as the pressure does.
    Stereo jet = noisePair(rng, shape.frames, whiteNoise, 0.35);
    filterLoop(
        jet, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return 3000.0 * pitch[i] * (0.8 + 0.4 * pressure[i]); }, 2.2);
    addScaled(hiss, withRms(jet, 1.0), 0.7);
    Mono level = pressure;
    multiply(level, swirl);
    multiply(hiss, level);

    Stereo simmer = lowRumble(shape, rng, 200.0, 0.3);
    multiply(simmer, multiScaleLevel(shape, rng, {{2.0, 0.3}}));
    addScaled(hiss, simmer, 0.3);
    addBubbling(hiss, shape, rng);
    narrowBass(hiss, shape.sampleRate, 250.0, 0.75);
    return hiss;
}

} // namespace velkin::assetgen
