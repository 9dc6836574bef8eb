// A cave: a few drip points, each falling at its own steady rate, ringing as small bubbles,
// with discrete echoes off near walls and a long dark reverb, over the faint air of the cave.
#include "events.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct DripPoint {
    int dropsPerLoop;
    double hz;
    double gain;
    double pan;
};

void addDripPoint(Stereo& out, const LoopShape& shape, Rng& rng, const DripPoint& p) {
    const double period = shape.seconds() / p.dropsPerLoop;
    const PanGains pan = panGains(p.pan);
    for (int k = 0; k < p.dropsPerLoop; ++k) {
        const double t = (k + rng.uniform(-0.06, 0.06)) * period;
        const double gain = p.gain * rng.uniform(0.75, 1.0);
        const Mono ring = bubble(shape.sampleRate, p.hz * rng.uniform(0.96, 1.04),
                                 rng.uniform(0.4, 0.8), rng.uniform(0.012, 0.03));
        addEvent(out, shape.at(t), ring, {gain * pan.left, gain * pan.right});
        Mono tap = noiseBurst(rng, shape.sampleRate, 0.0004);
        filterOnce(tap, shape.sampleRate, FilterMode::Highpass, 2000.0, 0.7);
        addEvent(out, shape.at(t), tap, {0.2 * gain * pan.left, 0.2 * gain * pan.right});
    }
}

} // namespace

Stereo makeCaveDrip(const LoopShape& shape, Rng& rng) {
    Stereo drips(shape.frames);
    const DripPoint points[] = {
        {7, 1250.0, 1.0, -0.35},  {11, 1900.0, 0.6, 0.45}, {5, 820.0, 0.8, 0.1},
        {13, 2600.0, 0.35, -0.7}, {3, 1500.0, 0.9, 0.7},
    };
    for (const auto& p : points) {
        addDripPoint(drips, shape, rng, p);
    }
    echoLoop(drips, shape.sampleRate,
             {{0.23, 0.35, true}, {0.41, 0.22, false}, {0.67, 0.12, true}});
    reverbLoop(drips, shape.sampleRate, {0.88, 0.6, 1.0, 0.55, 0.8, 0.03});
    addScaled(drips, lowRumble(shape, rng, 180.0, 0.6), 0.01);
    return drips;
}

} // namespace velkin::assetgen
