// Fire, after Farnell's model: a low roar of burning gas, a hiss of escaping steam and air, the
// lapping flutter of the flame front and crackles of tiny bursting pockets in the wood, which come
// at random, often in little runs, and mostly quiet with now and then a loud one. The snapping
// fire adds sparse splits of wood. Steam is a turbulent jet over a pot that sometimes bubbles.
#include "events.h"
#include "recipes.h"
#include "scatter.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct FireBed {
    double roar;
    double lapping;
    double hiss;
};

Stereo fireBed(const LoopShape& shape, Rng& rng, const FireBed& levels) {
    const Mono breath = multiScaleLevel(shape, rng, {{4.0, 0.18}, {1.3, 0.18}});

    Stereo out = lowRumble(shape, rng, 170.0, 0.35);
    Mono roarLevel = flutter(shape, rng, 3.0, 0.45);
    multiply(roarLevel, breath);
    multiply(out, roarLevel);
    scale(out, levels.roar);

    // Lapping: the flame front fluttering in the middle of the spectrum.
    Stereo lap = noisePair(rng, shape.frames, pinkNoise, 0.6);
    filterLoop(lap, shape.sampleRate, FilterMode::Bandpass, 850.0, 0.6);
    Mono lapLevel = flutter(shape, rng, 9.0, 0.2);
    multiply(lapLevel, breath);
    multiply(withRms(lap, 1.0), lapLevel);
    addScaled(out, lap, levels.lapping);

    Stereo hiss = noisePair(rng, shape.frames, whiteNoise, 0.75);
    filterLoop(hiss, shape.sampleRate, FilterMode::Highpass, 2200.0, 0.7);
    filterLoop(hiss, shape.sampleRate, FilterMode::Lowpass, 18000.0, 0.7);
    Mono hissLevel = flutter(shape, rng, 14.0, 0.55);
    multiply(hissLevel, breath);
    multiply(withRms(hiss, 1.0), hissLevel);
    addScaled(out, hiss, levels.hiss);
    return out;
}

// One crackle: a tiny pocket of sap bursting, a click ringing briefly in a band set by its size.
void addCrackle(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    const bool pop = rng.uniform() < 0.1; // the bigger pockets: lower, longer and softer
    Mono tick = noiseBurst(rng, shape.sampleRate,
                           pop ? rng.logUniform(0.001, 0.004) : rng.logUniform(0.0002, 0.0015));
    const double hz = pop ? rng.logUniform(700.0, 2000.0) : rng.logUniform(2000.0, 13000.0);
    filterOnce(tick, shape.sampleRate, FilterMode::Bandpass, hz, rng.uniform(0.5, 1.2));
    const double level = pop ? 0.3 * gain : gain;
    const PanGains pan = panGains(rng.uniform(-0.75, 0.75));
    addEvent(out, shape.at(second), tick, {level * pan.left, level * pan.right});
}

struct Crackling {
    double clustersPerSecond;
    double meanExtra;
    double medianGain;
    double sigmaDb;
};

void addCrackling(Stereo& out, const LoopShape& shape, Rng& rng, const Crackling& c) {
    for (double t : clusteredTimes(rng, shape.seconds(), c.clustersPerSecond, c.meanExtra, 0.035)) {
        addCrackle(out, shape, rng, t, logNormalGain(rng, c.medianGain, c.sigmaDb));
    }
}

// Wood splitting: a hard click, a short ringing crack and often a few splinters after.
void addSnap(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    const PanGains pan = panGains(rng.uniform(-0.6, 0.6));
    const std::size_t at = shape.at(second);
    Mono click = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.0002, 0.0008));
    filterOnce(click, shape.sampleRate, FilterMode::Highpass, rng.logUniform(300.0, 3000.0), 0.7);
    addEvent(out, at, click, {0.5 * gain * pan.left, 0.5 * gain * pan.right});
    // The split rings on in one or two resonances of the piece of wood.
    for (int k = rng.uniform() < 0.5 ? 1 : 2; k > 0; --k) {
        Mono crack = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.003, 0.02));
        filterOnce(crack, shape.sampleRate, FilterMode::Bandpass, rng.logUniform(700.0, 8000.0),
                   rng.uniform(1.0, 3.0));
        const double level = rng.uniform(0.6, 1.2) * gain;
        addEvent(out, at, crack, {level * pan.left, level * pan.right});
    }
    if (rng.uniform() < 0.5) {
        for (double t : poissonTimes(rng, 0.3, 12.0)) {
            addCrackle(out, shape, rng, second + 0.01 + t, gain * rng.uniform(0.05, 0.25));
        }
    }
}

} // namespace

Stereo makeFire(const LoopShape& shape, Rng& rng) {
    Stereo out = fireBed(shape, rng, {0.018, 0.007, 0.005});
    addCrackling(out, shape, rng, {8.0, 1.5, 0.6, 9.0});
    narrowBass(out, shape.sampleRate, 250.0, 0.75);
    return out;
}

Stereo makeFireSnap(const LoopShape& shape, Rng& rng) {
    Stereo out = fireBed(shape, rng, {0.015, 0.005, 0.005});
    addCrackling(out, shape, rng, {5.0, 3.0, 0.3, 8.0});
    for (double t : clusteredTimes(rng, shape.seconds(), 0.45, 0.7, 0.12)) {
        addSnap(out, shape, rng, t, std::min(1.6, logNormalGain(rng, 0.8, 4.0)));
    }
    narrowBass(out, shape.sampleRate, 250.0, 0.75);
    return out;
}

} // namespace velkin::assetgen
