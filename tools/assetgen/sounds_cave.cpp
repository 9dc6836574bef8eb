// A cave: water drips from several points, each at its own loose rate (a drip point speeds up
// and slows down as the water feeding it does), so together they fall at irregular times. Each
// drop is a little different in size, so in pitch and loudness; those that land in a pool ring
// as small bubbles. Close walls give early reflections and the space a long dark reverb, over
// the faint moving air of the cave.
#include "events.h"
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct DripPoint {
    double meanGapSeconds;
    double hz; // the ring of a typical drop here
    double gain;
    double pan;
    double poolShare; // drops that ring in water rather than tap on rock
};

void addDrop(Stereo& out, const LoopShape& shape, Rng& rng, const DripPoint& p, double t) {
    const double size = rng.logUniform(0.6, 1.6);
    const double gain = p.gain * logNormalGain(rng, 1.0, 3.0) * std::sqrt(size);
    const PanGains pan = panGains(std::clamp(p.pan + rng.uniform(-0.1, 0.1), -1.0, 1.0));
    if (rng.uniform() < p.poolShare) {
        // Bigger drops make bigger bubbles: lower and longer.
        const Mono ring = bubble(shape.sampleRate, p.hz * rng.uniform(0.9, 1.1) / size,
                                 rng.uniform(0.3, 0.9), 0.012 * size * rng.uniform(0.8, 1.3));
        addEvent(out, shape.at(t), ring, {gain * pan.left, gain * pan.right});
    }
    Mono tap = noiseBurst(rng, shape.sampleRate, rng.uniform(0.0003, 0.0008));
    filterOnce(tap, shape.sampleRate, FilterMode::Bandpass, rng.uniform(2000.0, 5000.0), 1.0);
    const double tapGain = 0.35 * gain;
    addEvent(out, shape.at(t), tap, {tapGain * pan.left, tapGain * pan.right});
}

Stereo caveAir(const LoopShape& shape, Rng& rng) {
    Stereo air = lowRumble(shape, rng, 160.0, 0.6);
    Stereo hush = noisePair(rng, shape.frames, pinkNoise, 0.8);
    filterLoop(hush, shape.sampleRate, FilterMode::Bandpass, 350.0, 0.8);
    addScaled(air, withRms(hush, 1.0), 0.4);
    multiply(air, multiScaleLevel(shape, rng, {{6.0, 0.3}, {1.5, 0.15}}));
    return air;
}

} // namespace

Stereo makeCaveDrip(const LoopShape& shape, Rng& rng) {
    Stereo drips(shape.frames);
    const DripPoint points[] = {
        {2.6, 1250.0, 1.0, -0.35, 0.8}, {1.8, 1900.0, 0.55, 0.45, 0.6},
        {4.5, 820.0, 0.8, 0.1, 0.9},    {1.3, 2600.0, 0.3, -0.7, 0.5},
        {6.0, 1500.0, 0.9, 0.7, 1.0},   {3.3, 1050.0, 0.6, -0.1, 0.7},
    };
    for (const auto& p : points) {
        for (double t : gammaTimes(rng, shape.seconds(), p.meanGapSeconds, 3)) {
            addDrop(drips, shape, rng, p, t);
        }
    }
    echoLoop(drips, shape.sampleRate,
             {{0.037, 0.18, true}, {0.061, 0.12, false}, {0.089, 0.08, true}});
    reverbLoop(drips, shape.sampleRate, {0.92, 0.55, 1.0, 0.6, 0.8, 0.02});
    addScaled(drips, caveAir(shape, rng), 0.02);
    narrowBass(drips, shape.sampleRate, 600.0, 0.7);
    return drips;
}

} // namespace velkin::assetgen
