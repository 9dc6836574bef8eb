// Rain after Farnell's model: a correlated bed of countless far drops, and near drops drawn from a
// real size distribution (Marshall-Palmer: many small, few large). Each near drop is a short tap
// whose length, weight and dullness grow with its size; some land in puddles and ring with a
// bubble, some patter on leaves or thud on the ground, which gives even light rain its body.
#include "events.h"
#include "recipes.h"
#include "scatter.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct RainStyle {
    double dropsPerSecond;
    double meanDiameterMm; // of the exponential size distribution; heavier rain, bigger drops
    double dropGain;       // level of a 1 mm drop
    double surfaceHz;      // brightness of a 1 mm drop's tap: soft ground and leaves are dull
    double plinkShare;     // drops that land in water and ring
    double patShare;       // drops that hit leaves or the ground with a low pat
    double bedLevel;
    double bedHighHz;
    double bodyLevel; // low rush of rain on everything around
    double surgeDepth;
};

// A tap: noise with a quick but not instant rise and an exponential fall, so a drop sounds like
// water meeting a surface rather than a digital click.
Mono tap(Rng& rng, double sampleRate, double riseSeconds, double decaySeconds) {
    const auto frames = static_cast<std::size_t>((riseSeconds + 6.0 * decaySeconds) * sampleRate);
    Mono out(std::max<std::size_t>(frames, 2));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double rise = t < riseSeconds ? 0.5 - 0.5 * std::cos(M_PI * t / riseSeconds) : 1.0;
        const double fall = t < riseSeconds ? 1.0 : std::exp(-(t - riseSeconds) / decaySeconds);
        out[i] = static_cast<float>(rng.bipolar() * rise * fall);
    }
    return out;
}

double dropDiameter(Rng& rng, double meanMm) {
    return std::min(5.0, 0.3 + rng.exponential(1.0 / meanMm));
}

void addDrop(Stereo& out, const LoopShape& shape, Rng& rng, const RainStyle& style, double second) {
    const double d = dropDiameter(rng, style.meanDiameterMm);
    const double gain = style.dropGain * std::pow(d, 1.5) * logNormalGain(rng, 1.0, 4.0);
    const PanGains pan = panGains(rng.uniform(-0.95, 0.95));
    const std::size_t at = shape.at(second);

    Mono impact = tap(rng, shape.sampleRate, 0.0003, 0.0007 * std::pow(d, 0.8));
    filterOnce(impact, shape.sampleRate, FilterMode::Lowpass,
               std::min(16000.0, style.surfaceHz / std::sqrt(d)) * rng.uniform(0.7, 1.3), 0.7);
    filterOnce(impact, shape.sampleRate, FilterMode::Highpass, 400.0, 0.7);
    addEvent(out, at, impact, {gain * pan.left, gain * pan.right});

    const double kind = rng.uniform();
    if (kind < style.plinkShare) {
        // The entrained bubble's Minnaert resonance: smaller bubbles ring higher, and most
        // bubbles a raindrop traps are small.
        const double radiusMm = std::min(1.6, 0.22 + rng.exponential(1.0 / 0.12));
        const Mono ring = bubble(shape.sampleRate, 3260.0 / radiusMm, rng.uniform(0.05, 0.3),
                                 rng.logUniform(0.002, 0.008));
        const double level = 0.1 * gain / std::sqrt(radiusMm / 0.22);
        addEvent(out, at, ring, {level * pan.left, level * pan.right});
    } else if (kind < style.plinkShare + style.patShare) {
        // A leaf or the ground taking the drop: a soft, low pat.
        Mono pat = tap(rng, shape.sampleRate, 0.002, rng.logUniform(0.004, 0.015));
        filterOnce(pat, shape.sampleRate, FilterMode::Lowpass, rng.logUniform(180.0, 900.0), 0.9);
        const double level = 1.6 * gain;
        addEvent(out, at, pat, {level * pan.left, level * pan.right});
    }
}

// The bed of distant drops: pink like the rain's own spectrum, its level swelling and flickering
// alike in every band, as a gust drives more rain through all of it at once.
Stereo rainBed(const LoopShape& shape, Rng& rng, const RainStyle& style, const Mono& surge) {
    Stereo bed = noisePair(rng, shape.frames, pinkNoise, 0.7);
    filterLoop(bed, shape.sampleRate, FilterMode::Highpass, 50.0, 0.7);
    filterLoop(bed, shape.sampleRate, FilterMode::Lowpass, style.bedHighHz, 0.7);
    Mono level = flutter(shape, rng, 25.0, 0.85);
    multiply(level, surge);
    multiply(withRms(bed, 1.0), level);
    return bed;
}

Stereo rainLoop(const LoopShape& shape, Rng& rng, const RainStyle& style) {
    const Mono surge =
        multiScaleLevel(shape, rng, {{5.0, style.surgeDepth}, {1.5, 0.5 * style.surgeDepth}});
    Stereo out = rainBed(shape, rng, style, surge);
    scale(out, style.bedLevel);
    if (style.bodyLevel > 0.0) {
        Stereo body = lowRumble(shape, rng, 350.0, 0.3);
        multiply(body, surge);
        addScaled(out, body, style.bodyLevel);
    }
    for (double t : poissonTimes(rng, shape.seconds(), style.dropsPerSecond)) {
        addDrop(out, shape, rng, style, t);
    }
    narrowBass(out, shape.sampleRate, 300.0, 0.8);
    return out;
}

} // namespace

Stereo makeRainSoft(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {150.0, 0.6, 0.25, 2500.0, 0.1, 0.6, 0.045, 15000.0, 0.01, 0.3});
}

Stereo makeRainMedium(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {300.0, 0.8, 0.2, 4000.0, 0.1, 0.45, 0.07, 16000.0, 0.02, 0.25});
}

Stereo makeRain(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {800.0, 1.0, 0.12, 6000.0, 0.1, 0.35, 0.1, 16000.0, 0.04, 0.2});
}

Stereo makeRainHeavy(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {1200.0, 1.3, 0.12, 8000.0, 0.06, 0.3, 0.12, 16000.0, 0.08, 0.2});
}

} // namespace velkin::assetgen
