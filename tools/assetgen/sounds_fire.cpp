// Fire, after Farnell's model: a low roar of burning gas, a hiss of escaping steam and air, the
// lapping flutter of the flame front and crackles of bursting pockets in the wood, each a crack
// and a short hiss, which come at random, more of them at times and fewer at others, mostly quiet
// with now and then a loud one. The snapping fire adds sparse splits of wood.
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
    const Mono breath = multiScaleLevel(shape, rng, {{4.0, 0.08}, {1.3, 0.08}});

    Stereo out = lowRumble(shape, rng, 170.0, 0.35);
    Mono roarLevel = flutter(shape, rng, 3.0, 0.9);
    multiply(roarLevel, breath);
    multiply(out, roarLevel);
    scale(out, levels.roar);

    // Lapping: the flame front fluttering in the middle of the spectrum.
    Stereo lap = noisePair(rng, shape.frames, pinkNoise, 0.6);
    filterLoop(lap, shape.sampleRate, FilterMode::Bandpass, 850.0, 0.6);
    Mono lapLevel = flutter(shape, rng, 9.0, 0.5);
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

// One crackle: a pocket of sap or gas bursting, a sharp crack and the hiss of what escapes,
// dying away over some milliseconds, heard through most of the spectrum above the roar.
void addCrackle(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    Mono burst = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.003, 0.03));
    filterOnce(burst, shape.sampleRate, FilterMode::Highpass, rng.logUniform(400.0, 1500.0), 0.7);
    filterOnce(burst, shape.sampleRate, FilterMode::Lowpass, rng.logUniform(4000.0, 16000.0), 0.7);
    const PanGains pan = panGains(rng.uniform(-0.75, 0.75));
    addEvent(out, shape.at(second), burst, {gain * pan.left, gain * pan.right});
    Mono crack = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.0002, 0.001));
    filterOnce(crack, shape.sampleRate, FilterMode::Highpass, 1500.0, 0.7);
    const double level = 0.7 * gain;
    addEvent(out, shape.at(second), crack, {level * pan.left, level * pan.right});
}

struct Crackling {
    double perSecond;
    double medianGain;
    double sigmaDb;
    double livelinessSeconds; // how quickly the crackling picks up and dies down
};

// Crackles come at random, more of them while a log catches and fewer as it settles: a Poisson
// process whose rate wanders over seconds.
void addCrackling(Stereo& out, const LoopShape& shape, Rng& rng, const Crackling& c) {
    const Mono liveliness = multiScaleLevel(shape, rng, {{c.livelinessSeconds, 0.7}});
    constexpr double most = 2.5;
    for (double t : poissonTimes(rng, shape.seconds(), c.perSecond * most)) {
        if (rng.uniform() * most < liveliness[shape.at(t)]) {
            addCrackle(out, shape, rng, t, logNormalGain(rng, c.medianGain, c.sigmaDb));
        }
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
    Stereo out = fireBed(shape, rng, {0.018, 0.0021, 0.005});
    addCrackling(out, shape, rng, {8.0, 0.14, 6.0, 1.0});
    narrowBass(out, shape.sampleRate, 250.0, 0.75);
    return out;
}

Stereo makeFireSnap(const LoopShape& shape, Rng& rng) {
    Stereo out = fireBed(shape, rng, {0.015, 0.0015, 0.005});
    addCrackling(out, shape, rng, {6.0, 0.084, 6.0, 0.8});
    for (double t : clusteredTimes(rng, shape.seconds(), 0.45, 0.7, 0.12)) {
        addSnap(out, shape, rng, t, std::min(1.6, logNormalGain(rng, 0.6, 4.0)));
    }
    narrowBass(out, shape.sampleRate, 250.0, 0.75);
    return out;
}

} // namespace velkin::assetgen
