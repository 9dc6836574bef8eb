// Fire: a flickering low roar and hiss under crackles that come in little bursts; the snapping
// fire adds loud, sparse pops of splitting wood. Steam is a turbulent hiss over a quiet simmer.
#include "events.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

Stereo fireBed(const LoopShape& shape, Rng& rng, double roarLevel, double hissLevel) {
    const PeriodicCurve flicker(rng, pointsEvery(shape, 0.12), shape.frames, 0.45, 1.0);
    Stereo out = lowRumble(shape, rng, 260.0, 0.5);
    multiply(out, envelopeOf(shape.frames, [&](std::size_t i) { return roarLevel * flicker(i); }));
    const PeriodicCurve flare(rng, pointsEvery(shape, 0.2), shape.frames, 0.2, 1.0);
    Stereo hiss = noisePair(rng, shape.frames, whiteNoise, 0.7);
    filterLoop(hiss, shape.sampleRate, FilterMode::Highpass, 3000.0, 0.7);
    multiply(withRms(hiss, 1.0), envelopeOf(shape.frames, [&](std::size_t i) {
                 const double f = std::clamp(flare(i), 0.0, 1.0);
                 return hissLevel * f * f;
             }));
    addScaled(out, hiss, 1.0);
    return out;
}

void addCrackle(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    Mono tick = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.00005, 0.0006));
    filterOnce(tick, shape.sampleRate, FilterMode::Highpass, rng.logUniform(900.0, 4000.0), 0.7);
    const PanGains pan = panGains(rng.uniform(-0.7, 0.7));
    addEvent(out, shape.at(second), tick, {gain * pan.left, gain * pan.right});
}

struct CrackleRates {
    double burstsPerSecond;
    double singlesPerSecond;
    double gain[2];
};

void addCrackles(Stereo& out, const LoopShape& shape, Rng& rng, const CrackleRates& rates) {
    const auto singles = static_cast<int>(rates.singlesPerSecond * shape.seconds());
    for (int k = 0; k < singles; ++k) {
        addCrackle(out, shape, rng, rng.uniform(0.0, shape.seconds()),
                   rng.logUniform(rates.gain[0], rates.gain[1]));
    }
    const auto bursts = static_cast<int>(rates.burstsPerSecond * shape.seconds());
    for (int b = 0; b < bursts; ++b) {
        double t = rng.uniform(0.0, shape.seconds());
        const double level = rng.logUniform(rates.gain[0], rates.gain[1]);
        const int ticks = static_cast<int>(rng.uniform(2.0, 10.99));
        for (int k = 0; k < ticks; ++k) {
            addCrackle(out, shape, rng, t, level * rng.uniform(0.3, 1.0));
            t += rng.exponential(40.0);
        }
    }
}

// Wood splitting: a hard click, a short ringing crack and sometimes a dull pop of gas.
void addSnap(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    const PanGains pan = panGains(rng.uniform(-0.6, 0.6));
    const std::size_t at = shape.at(second);
    Mono click = noiseBurst(rng, shape.sampleRate, 0.00025);
    addEvent(out, at, click, {gain * pan.left, gain * pan.right});
    Mono crack = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.008, 0.03));
    filterOnce(crack, shape.sampleRate, FilterMode::Bandpass, rng.logUniform(900.0, 2600.0), 2.0);
    addEvent(out, at, crack, {1.4 * gain * pan.left, 1.4 * gain * pan.right});
    if (rng.uniform() < 0.4) {
        const Mono pop = bubble(shape.sampleRate, rng.uniform(140.0, 300.0), -0.2, 0.02);
        addEvent(out, at, pop, {0.5 * gain * pan.left, 0.5 * gain * pan.right});
    }
}

} // namespace

Stereo makeFire(const LoopShape& shape, Rng& rng) {
    Stereo out = fireBed(shape, rng, 0.06, 0.006);
    addCrackles(out, shape, rng, {2.5, 14.0, {0.06, 0.6}});
    return out;
}

Stereo makeFireSnap(const LoopShape& shape, Rng& rng) {
    Stereo out = fireBed(shape, rng, 0.04, 0.004);
    addCrackles(out, shape, rng, {1.0, 6.0, {0.03, 0.2}});
    const auto snaps = static_cast<int>(0.8 * shape.seconds());
    for (int k = 0; k < snaps; ++k) {
        const double t = (k + rng.uniform(0.0, 0.8)) * shape.seconds() / snaps;
        addSnap(out, shape, rng, t, rng.uniform(0.4, 1.0));
        if (rng.uniform() < 0.5) { // splinters after the split
            for (int s = 0; s < 3; ++s) {
                addCrackle(out, shape, rng, t + rng.uniform(0.02, 0.25), rng.uniform(0.05, 0.3));
            }
        }
    }
    return out;
}

Stereo makeSteam(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve pressure(rng, pointsEvery(shape, 1.5), shape.frames, 0.75, 1.0);
    const PeriodicCurve turbulence(rng, pointsEvery(shape, 0.03), shape.frames, 0.8, 1.0);
    Stereo hiss = noisePair(rng, shape.frames, whiteNoise, 0.5);
    filterLoop(hiss, shape.sampleRate, FilterMode::Highpass, 1800.0, 0.7);
    filterLoop(hiss, shape.sampleRate, FilterMode::Lowpass, 11000.0, 0.7);
    Stereo jet = noisePair(rng, shape.frames, whiteNoise, 0.3);
    filterLoop(
        jet, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return 4200.0 + 1600.0 * pressure(i); }, 3.0);
    addScaled(withRms(hiss, 1.0), withRms(jet, 1.0), 0.8);
    multiply(hiss,
             envelopeOf(shape.frames, [&](std::size_t i) { return pressure(i) * turbulence(i); }));
    // The simmer below: small low bubbles and a soft rumble.
    addScaled(hiss, lowRumble(shape, rng, 220.0, 0.5), 0.25);
    const auto bubbles = static_cast<int>(14.0 * shape.seconds());
    for (int k = 0; k < bubbles; ++k) {
        const Mono b =
            bubble(shape.sampleRate, rng.logUniform(250.0, 700.0), 0.3, rng.uniform(0.01, 0.03));
        const double gain = rng.logUniform(0.1, 0.5);
        const PanGains pan = panGains(rng.uniform(-0.5, 0.5));
        addEvent(hiss, shape.at(rng.uniform(0.0, shape.seconds())), b,
                 {gain * pan.left, gain * pan.right});
    }
    return hiss;
}

} // namespace velkin::assetgen
