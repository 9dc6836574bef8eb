// Birdsong and the forest: synthesised birds (pitch sweeps under envelopes) in a little open-air
// reverb, over leaves moving in the wind; the forest adds crickets and keeps its birds distant.
#include "birdsong.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Leaves: a broad high rustle that flutters quickly and swells with the breeze.
Stereo leaves(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve breeze(rng, pointsEvery(shape, 3.0), shape.frames, 0.25, 1.0);
    const PeriodicCurve flutter(rng, pointsEvery(shape, 0.045), shape.frames, 0.0, 1.0);
    Stereo rustle = noisePair(rng, shape.frames, whiteNoise, 0.8);
    filterLoop(rustle, shape.sampleRate, FilterMode::Bandpass, 3500.0, 0.5);
    multiply(withRms(rustle, 1.0), envelopeOf(shape.frames, [&](std::size_t i) {
                 const double f = std::clamp(flutter(i), 0.0, 1.0);
                 return breeze(i) * (0.25 + 0.75 * f * f);
             }));
    Stereo air = noisePair(rng, shape.frames, pinkNoise, 0.6);
    filterLoop(air, shape.sampleRate, FilterMode::Lowpass, 400.0, 0.7);
    multiply(withRms(air, 1.0), envelopeOf(shape.frames, [&](std::size_t i) { return breeze(i); }));
    addScaled(rustle, air, 0.5);
    return rustle;
}

// A cricket: short pulses of one high pitch, in chirps that repeat a whole number of times.
void addCricket(Stereo& out, const LoopShape& shape, double hz, double chirpHz, double pan,
                double gain) {
    const double period = 1.0 / loopFrequency(shape, chirpHz);
    const PanGains g = panGains(pan);
    const BirdNote pulse{0.018, hz, hz, 0.0, 0.0, 0.003, 0.006, 0.05};
    const Mono sound = birdNote(shape.sampleRate, pulse);
    for (double t = 0.0; t < shape.seconds() - 1e-9; t += period) {
        for (int p = 0; p < 3; ++p) {
            addEvent(out, shape.at(t + p * 0.034), sound, {gain * g.left, gain * g.right});
        }
    }
}

} // namespace

Stereo makeBirds(const LoopShape& shape, Rng& rng) {
    Stereo birds(shape.frames);
    addSinger(birds, shape, rng, {Species::Whistler, -0.45, 1.0, {2.0, 4.5}});
    addSinger(birds, shape, rng, {Species::TwoTone, 0.6, 0.5, {3.0, 6.0}});
    addSinger(birds, shape, rng, {Species::Trill, 0.2, 0.4, {4.0, 8.0}});
    addSinger(birds, shape, rng, {Species::Warbler, -0.1, 0.35, {3.0, 7.0}});
    reverbLoop(birds, shape.sampleRate, {0.4, 0.75, 1.0, 0.12, 1.0, 0.01});
    addScaled(birds, leaves(shape, rng), 0.02);
    return birds;
}

Stereo makeBirdsChirp(const LoopShape& shape, Rng& rng) {
    Stereo birds(shape.frames);
    addSinger(birds, shape, rng, {Species::Sparrow, -0.5, 1.0, {0.8, 2.5}});
    addSinger(birds, shape, rng, {Species::Sparrow, 0.4, 0.7, {1.0, 3.0}});
    addSinger(birds, shape, rng, {Species::Sparrow, 0.05, 0.45, {1.5, 4.0}});
    reverbLoop(birds, shape.sampleRate, {0.35, 0.75, 1.0, 0.1, 1.0, 0.005});
    addScaled(birds, leaves(shape, rng), 0.015);
    return birds;
}

Stereo makeForest(const LoopShape& shape, Rng& rng) {
    Stereo out = leaves(shape, rng);
    scale(out, 0.1);
    Stereo birds(shape.frames);
    addSinger(birds, shape, rng, {Species::Whistler, 0.5, 0.3, {4.0, 9.0}});
    addSinger(birds, shape, rng, {Species::TwoTone, -0.6, 0.2, {6.0, 12.0}});
    addSinger(birds, shape, rng, {Species::Warbler, -0.2, 0.15, {5.0, 10.0}});
    filterLoop(birds, shape.sampleRate, FilterMode::Lowpass, 6000.0, 0.7);
    addCricket(birds, shape, 4700.0, 1.4, -0.7, 0.06);
    addCricket(birds, shape, 4300.0, 1.1, 0.75, 0.045);
    reverbLoop(birds, shape.sampleRate, {0.7, 0.6, 1.0, 0.45, 0.8, 0.02});
    addScaled(out, birds, 1.0);
    return out;
}

} // namespace velkin::assetgen
