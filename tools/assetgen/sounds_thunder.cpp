// Thunder rolling over steady rain.
#include "events.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Rolling thunder: a handful of low rumbles one after the other, each starting quickly and
// dying slowly, under a filter that closes as the roll goes on.
Stereo thunderClap(const LoopShape& shape, Rng& rng, bool near) {
    const double seconds = near ? 10.0 : 8.0;
    const std::size_t frames = shape.length(seconds);
    Mono envelope(frames, 0.0f);
    double t = near ? 0.0 : rng.uniform(0.1, 0.5);
    const int bumps = static_cast<int>(rng.uniform(4.0, 7.99));
    for (int b = 0; b < bumps && t < seconds - 3.0; ++b) {
        const double level = rng.uniform(0.45, 1.0) * std::exp(-t / 3.0);
        const std::size_t rise = shape.length(rng.uniform(0.04, near && b == 0 ? 0.06 : 0.35));
        const std::size_t fall = shape.length(rng.uniform(0.8, 2.2));
        addSwell(envelope, shape.length(t), rise, fall, level);
        t += rng.uniform(0.25, 1.3);
    }
    const double startHz = near ? 700.0 : 260.0;
    const auto cutoff = [&](std::size_t i) {
        return 70.0 + (startHz - 70.0) * std::exp(-static_cast<double>(i) / shape.sampleRate / 2.0);
    };
    Stereo clap(frames);
    for (Mono* side : {&clap.l, &clap.r}) {
        *side = whiteNoise(rng, frames);
        filterOnce(*side, shape.sampleRate, FilterMode::Lowpass, cutoff, 0.7);
        filterOnce(*side, shape.sampleRate, FilterMode::Lowpass, cutoff, 0.7);
        multiply(withRms(*side, 1.0), envelope);
    }
    if (near) {
        Mono crack = noiseBurst(rng, shape.sampleRate, 0.09);
        filterOnce(crack, shape.sampleRate, FilterMode::Bandpass, 2200.0, 0.6);
        for (std::size_t i = 0; i < crack.size() && i < frames; ++i) {
            clap.l[i] += 0.5f * crack[i];
            clap.r[i] += 0.45f * crack[i];
        }
    }
    return clap;
}

} // namespace

Stereo makeThunder(const LoopShape& shape, Rng& rng) {
    Stereo out = makeRainMedium(shape, rng);
    Stereo distant = noisePair(rng, shape.frames, brownNoise, 0.5);
    filterLoop(distant, shape.sampleRate, FilterMode::Lowpass, 90.0, 0.7);
    withRms(distant, 0.12);
    const PeriodicCurve grumble(rng, static_cast<std::size_t>(shape.seconds() / 1.5), shape.frames,
                                0.2, 1.0);
    multiply(distant, envelopeOf(shape.frames, [&](std::size_t i) { return grumble(i); }));
    addScaled(out, distant, 1.0);
    // One close strike and three further off, spread around the loop.
    const double levels[] = {1.0, 0.55, 0.3, 0.45};
    const double slot = shape.seconds() / 4.0;
    for (int k = 0; k < 4; ++k) {
        const Stereo clap = thunderClap(shape, rng, k == 0);
        const double start = k * slot + rng.uniform(0.0, 0.3 * slot);
        addEvent(out, shape.at(start), clap, levels[k] * rng.uniform(0.85, 1.0));
    }
    return out;
}

} // namespace velkin::assetgen
