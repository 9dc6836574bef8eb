// The sea: each wave is a swell of low noise whose filter opens as it breaks, followed by a
// fizzing wash of foam; a steady low roar sits underneath.
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct WaveTrain {
    double periodSeconds;
    double riseSeconds[2];
    double fallSeconds[2];
    double peak[2];
    double calmLevel;
    double darkHz;   // filter cutoff between waves
    double brightHz; // how far the cutoff opens at a break
    double foam;     // level of the wash after a break
    double foamFallScale;
    double pan; // where the train sits between left and right
};

struct TrainEnvelopes {
    Mono level;
    Mono foam;
};

TrainEnvelopes placeWaves(const LoopShape& shape, Rng& rng, const WaveTrain& w) {
    TrainEnvelopes env{Mono(shape.frames, 0.0f), Mono(shape.frames, 0.0f)};
    const int count = std::max(1, static_cast<int>(std::round(shape.seconds() / w.periodSeconds)));
    const double spacing = shape.seconds() / count;
    const double offset = rng.uniform(0.0, spacing);
    for (int k = 0; k < count; ++k) {
        const double start = offset + k * spacing + rng.uniform(-0.15, 0.15) * spacing;
        const double rise = rng.uniform(w.riseSeconds[0], w.riseSeconds[1]);
        const double fall = rng.uniform(w.fallSeconds[0], w.fallSeconds[1]);
        const double peak = rng.uniform(w.peak[0], w.peak[1]);
        addSwell(env.level, shape.at(start), shape.length(rise), shape.length(fall), peak);
        addSwell(env.foam, shape.at(start + 0.8 * rise), shape.length(0.6),
                 shape.length(fall * w.foamFallScale), peak);
    }
    return env;
}

Stereo waveTrain(const LoopShape& shape, Rng& rng, const WaveTrain& w) {
    const TrainEnvelopes env = placeWaves(shape, rng, w);
    Stereo body = noisePair(rng, shape.frames, pinkNoise, 0.6);
    filterLoop(
        body, shape.sampleRate, FilterMode::Lowpass,
        [&](std::size_t i) { return w.darkHz + w.brightHz * std::pow(env.level[i], 1.5); }, 0.6);
    multiply(withRms(body, 1.0),
             envelopeOf(shape.frames, [&](std::size_t i) { return w.calmLevel + env.level[i]; }));

    // Foam: bright hiss broken up by fast random flutter, the bubbles bursting.
    const PeriodicCurve fizz(rng, static_cast<std::size_t>(shape.seconds() / 0.012), shape.frames,
                             0.0, 1.0);
    Stereo foam = noisePair(rng, shape.frames, whiteNoise, 0.8);
    filterLoop(foam, shape.sampleRate, FilterMode::Highpass, 1500.0, 0.7);
    filterLoop(foam, shape.sampleRate, FilterMode::Lowpass, 9000.0, 0.7);
    multiply(withRms(foam, 1.0), envelopeOf(shape.frames, [&](std::size_t i) {
                 const double f = std::clamp(fizz(i), 0.0, 1.0);
                 return env.foam[i] * (0.35 + 0.65 * f * f);
             }));
    addScaled(body, foam, w.foam);

    const PanGains pan = panGains(w.pan);
    for (std::size_t i = 0; i < shape.frames; ++i) {
        body.l[i] = static_cast<float>(body.l[i] * pan.left * M_SQRT2);
        body.r[i] = static_cast<float>(body.r[i] * pan.right * M_SQRT2);
    }
    return body;
}

// One train of waves, sometimes a second one crossing it, and the roar under them.
struct SeaStyle {
    WaveTrain first;
    WaveTrain second;
    double secondGain; // zero for no second train
    double roarHz;
    double roarGain;
};

Stereo seaLoop(const LoopShape& shape, Rng& rng, const SeaStyle& style) {
    Stereo out = waveTrain(shape, rng, style.first);
    if (style.secondGain > 0.0) {
        addScaled(out, waveTrain(shape, rng, style.second), style.secondGain);
    }
    addScaled(out, lowRumble(shape, rng, style.roarHz, 0.5), style.roarGain);
    return out;
}

} // namespace

Stereo makeOcean(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {{8.0, {2.5, 3.5}, {4.0, 6.0}, {0.7, 1.0}, 0.3, 350.0, 2600.0, 0.35, 1.0, -0.2},
                    {12.0, {3.0, 4.0}, {5.0, 7.0}, {0.4, 0.6}, 0.2, 250.0, 900.0, 0.1, 1.0, 0.4},
                    0.6,
                    180.0,
                    0.35});
}

Stereo makeOceanCalm(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {{12.0, {3.5, 4.5}, {5.0, 7.0}, {0.35, 0.5}, 0.5, 220.0, 650.0, 0.08, 0.8, 0.0},
                    {6.0, {2.0, 2.5}, {2.5, 3.5}, {0.2, 0.3}, 0.2, 300.0, 700.0, 0.12, 0.7, 0.3},
                    0.5,
                    150.0,
                    0.3});
}

Stereo makeOceanSurf(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {{6.0, {1.4, 2.0}, {3.0, 4.0}, {0.8, 1.0}, 0.45, 500.0, 5000.0, 0.7, 1.2, -0.1},
                    {8.0, {1.8, 2.4}, {3.5, 4.5}, {0.5, 0.8}, 0.2, 400.0, 3000.0, 0.5, 1.0, 0.5},
                    0.7,
                    220.0,
                    0.45});
}

Stereo makeOceanShore(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {{5.0, {1.0, 1.5}, {2.5, 3.5}, {0.45, 0.6}, 0.15, 450.0, 2200.0, 1.2, 1.4, 0.0},
                    {},
                    0.0,
                    160.0,
                    0.2});
}

} // namespace velkin::assetgen
