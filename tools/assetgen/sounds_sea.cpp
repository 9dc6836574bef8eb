// The sea: waves break at irregular times (gamma-distributed gaps, so they come in uneven
// sets), each a broadband crash of its own size, place and mix that dies away into a long wash
// of bubbly hiss. The level rises and falls with each wave; the colour stays where it is, as
// nothing in the water sweeps a filter. A distant surf roar fills the gaps.
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct SeaStyle {
    double meanGapSeconds;
    int gapShape;          // 1: Poisson; larger: more even sets
    double sizeSigmaDb;    // how much wave sizes differ
    double riseSeconds[2]; // how long a wave takes to break
    double washSeconds[2]; // time constant of the wash dying away
    double crashGain;      // a median wave's crash over the surf bed
    double foamShare;      // bubbly hiss in the wash relative to the crash body
    double bodyHz;         // how far up the crash body reaches
    double bedHz;          // the distant surf's roll-off
    double bedLevel;
};

struct SeaEnvelopes {
    Stereo body; // per side, so every wave has its own place
    Stereo foam;
};

// One wave: a raised-cosine break made of one to three overlapping bursts, then an
// exponential wash; written into both envelopes with the wave's own mix and place.
void addWave(SeaEnvelopes& env, const LoopShape& shape, Rng& rng, const SeaStyle& style,
             double start) {
    const double size = logNormalGain(rng, 1.0, style.sizeSigmaDb);
    const double foam = style.foamShare * rng.uniform(0.7, 1.3);
    const PanGains pan = panGains(rng.uniform(-0.6, 0.6));
    const int bursts = 1 + static_cast<int>(rng.uniform(0.0, 2.99));
    const std::size_t foamDelay = shape.length(rng.uniform(0.1, 0.9));
    for (int b = 0; b < bursts; ++b) {
        const double at = start + (b == 0 ? 0.0 : rng.uniform(0.2, 1.2));
        const double gain = size * (b == 0 ? 1.0 : rng.uniform(0.3, 0.8));
        const double rise = rng.uniform(style.riseSeconds[0], style.riseSeconds[1]);
        const double wash = rng.uniform(style.washSeconds[0], style.washSeconds[1]);
        const std::size_t first = shape.at(at);
        const std::size_t riseFrames = shape.length(rise);
        const std::size_t frames = std::min(shape.frames, riseFrames + shape.length(6.0 * wash));
        for (std::size_t k = 0; k < frames; ++k) {
            const double t = static_cast<double>(k) / shape.sampleRate;
            const double shapeAt = k < riseFrames
                                       ? 0.5 - 0.5 * std::cos(M_PI * double(k) / riseFrames)
                                       : std::exp(-(t - rise) / wash);
            // The crash dies faster than the foam it leaves behind.
            const double crash = k < riseFrames ? shapeAt : std::pow(shapeAt, 1.25);
            const std::size_t i = (first + k) % shape.frames;
            env.body.l[i] += static_cast<float>(gain * crash * pan.left);
            env.body.r[i] += static_cast<float>(gain * crash * pan.right);
            // The foam spreads a moment after the break, by how long depends on the wave.
            const std::size_t j = (i + foamDelay) % shape.frames;
            env.foam.l[j] += static_cast<float>(gain * foam * shapeAt * pan.left);
            env.foam.r[j] += static_cast<float>(gain * foam * shapeAt * pan.right);
        }
    }
}

void multiplySides(Stereo& x, const Stereo& env) {
    multiply(x.l, env.l);
    multiply(x.r, env.r);
}

// Broadband churning water: pink noise up to `topHz` in three bands, each splashing with its
// own fast flutter, so the parts of the spectrum do not move in lockstep.
Stereo waterNoise(const LoopShape& shape, Rng& rng, double topHz, double privateShare) {
    Stereo x(shape.frames);
    const double edges[] = {30.0, 400.0, 1800.0, topHz};
    for (int b = 0; b < 3; ++b) {
        Stereo band = noisePair(rng, shape.frames, pinkNoise, privateShare);
        filterLoop(band, shape.sampleRate, FilterMode::Highpass, edges[b], 0.7);
        filterLoop(band, shape.sampleRate, FilterMode::Lowpass, edges[b + 1], 0.7);
        multiply(band, multiScaleLevel(shape, rng, {{0.3, 0.6}, {0.09, 0.5}, {0.05, 0.4}}));
        addScaled(x, band, 1.0);
    }
    return withRms(x, 1.0);
}

// Foam: bright hiss broken up by fast random flutter, the bubbles bursting.
Stereo bubblyHiss(const LoopShape& shape, Rng& rng) {
    Stereo x = noisePair(rng, shape.frames, whiteNoise, 0.8);
    filterLoop(x, shape.sampleRate, FilterMode::Highpass, 1200.0, 0.7);
    filterLoop(x, shape.sampleRate, FilterMode::Lowpass, 11000.0, 0.7);
    const PeriodicCurve fizz(rng, pointsEvery(shape, 0.015), shape.frames, 0.0, 1.0);
    multiply(withRms(x, 1.0), envelopeOf(shape.frames, [&](std::size_t i) {
                 const double f = std::clamp(fizz(i), 0.0, 1.0);
                 return 0.3 + 0.7 * f * f;
             }));
    return withRms(x, 1.0);
}

Stereo seaLoop(const LoopShape& shape, Rng& rng, const SeaStyle& style) {
    SeaEnvelopes env{Stereo(shape.frames), Stereo(shape.frames)};
    for (double t : gammaTimes(rng, shape.seconds(), style.meanGapSeconds, style.gapShape)) {
        addWave(env, shape, rng, style, t);
    }
    Stereo out = waterNoise(shape, rng, style.bodyHz, 0.6);
    multiplySides(out, env.body);
    scale(out, style.crashGain);
    Stereo foam = bubblyHiss(shape, rng);
    multiplySides(foam, env.foam);
    addScaled(out, foam, style.crashGain);

    // The surf further out: the same water, a little darker.
    Stereo bed = waterNoise(shape, rng, style.bedHz, 0.6);
    addScaled(bed, bubblyHiss(shape, rng), 0.8 * style.foamShare);
    multiply(bed, multiScaleLevel(shape, rng, {{5.0, 0.2}, {1.5, 0.1}}));
    addScaled(out, bed, style.bedLevel);
    narrowBass(out, shape.sampleRate, 600.0, 0.85);
    return out;
}

} // namespace

Stereo makeOcean(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {4.5, 2, 2.0, {0.4, 2.5}, {1.5, 3.0}, 0.4, 0.5, 5000.0, 3500.0, 0.6});
}

Stereo makeOceanCalm(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {2.8, 2, 2.5, {0.4, 1.8}, {0.8, 1.8}, 0.42, 0.6, 4500.0, 3000.0, 0.7});
}

Stereo makeOceanSurf(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {3.5, 2, 3.0, {0.3, 2.0}, {1.5, 3.5}, 0.45, 0.55, 7000.0, 4000.0, 0.5});
}

Stereo makeOceanShore(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {2.2, 2, 2.5, {0.3, 1.5}, {1.0, 2.2}, 0.36, 0.7, 6000.0, 3500.0, 0.6});
}

} // namespace velkin::assetgen
