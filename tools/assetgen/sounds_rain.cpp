// Rain after Farnell's model: a bed of countless far drops, and near drops drawn from a real size
// distribution (Marshall-Palmer: many small, few large). Measured against real rain, a near drop
// stands out of the bed only in the highest octaves, where its splash hisses; lower down it is
// one of the countless drops that make the bed, which moves band by band, not all at once. Some
// drops land in puddles and ring with a bubble, and now and then a big one lands close by with a
// tap and a low pat heard through the whole spectrum.
#include "banded.h"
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
    double dropGain;       // level of a 1 mm drop's splash
    double plinkShare;     // drops that land in water and ring
    double closePerSecond; // big drops landing close by
    double closeGain;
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

// A drop meeting a surface throws up a spray of fine droplets: a brief hiss, high above the
// bed, longer for a bigger drop. Below that the drop is one of the countless that make the bed,
// so it adds nothing there: near drops do not lift every band at once.
void addSplash(Stereo& out, const LoopShape& shape, Rng& rng, const RainStyle& style,
               double second) {
    const double d = dropDiameter(rng, style.meanDiameterMm);
    const double gain = style.dropGain * std::pow(d, 1.5) * logNormalGain(rng, 1.0, 4.0);
    const PanGains pan = panGains(rng.uniform(-0.95, 0.95));
    const std::size_t at = shape.at(second);

    Mono spray = tap(rng, shape.sampleRate, 0.0003, 0.01 * std::pow(d, 0.8));
    for (int pass = 0; pass < 2; ++pass) {
        filterOnce(spray, shape.sampleRate, FilterMode::Highpass, rng.uniform(5600.0, 8400.0), 0.7);
    }
    addEvent(out, at, spray, {gain * pan.left, gain * pan.right});

    if (rng.uniform() < style.plinkShare) {
        // The entrained bubble's Minnaert resonance: smaller bubbles ring higher, and most
        // bubbles a raindrop traps are small.
        const double radiusMm = std::min(1.6, 0.22 + rng.exponential(1.0 / 0.12));
        const Mono ring = bubble(shape.sampleRate, 3260.0 / radiusMm, rng.uniform(0.05, 0.3),
                                 rng.logUniform(0.002, 0.008));
        const double level = 0.1 * gain / std::sqrt(radiusMm / 0.22);
        addEvent(out, at, ring, {level * pan.left, level * pan.right});
    }
}

// A big drop close by, off a leaf or a sill: a tap heard through the whole spectrum and the low
// pat of the leaf or the ground taking it. These are the moments that stand out of the bed.
void addCloseDrop(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    const PanGains pan = panGains(rng.uniform(-0.8, 0.8));
    const std::size_t at = shape.at(second);
    Mono impact = tap(rng, shape.sampleRate, 0.0003, rng.logUniform(0.0008, 0.003));
    filterOnce(impact, shape.sampleRate, FilterMode::Lowpass, rng.logUniform(3000.0, 9000.0), 0.7);
    filterOnce(impact, shape.sampleRate, FilterMode::Highpass, 300.0, 0.7);
    addEvent(out, at, impact, {gain * pan.left, gain * pan.right});
    Mono pat = tap(rng, shape.sampleRate, 0.002, rng.logUniform(0.004, 0.015));
    filterOnce(pat, shape.sampleRate, FilterMode::Lowpass, rng.logUniform(180.0, 900.0), 0.9);
    const double level = gain;
    addEvent(out, at, pat, {level * pan.left, level * pan.right});
}

// The bed of distant drops: pink like the rain's own spectrum, of countless drops on everything
// around, so each band's level wanders on its own; a gust moves them all, and the patter of
// nearer drops a little, all together.
Stereo rainBed(const LoopShape& shape, Rng& rng, const RainStyle& style, const Mono& surge) {
    Stereo bed = bandedNoise(
        shape, rng, {50.0, style.bedHighHz, 14, 0.0, {{2.0, 0.12}, {0.7, 0.08}}, 0.0, 1.0, 0.7});
    multiply(bed, surge);
    multiply(bed, multiScaleLevel(shape, rng, {{0.1, 0.4}}));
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
        addSplash(out, shape, rng, style, t);
    }
    for (double t : poissonTimes(rng, shape.seconds(), style.closePerSecond)) {
        addCloseDrop(out, shape, rng, t, logNormalGain(rng, style.closeGain, 4.0));
    }
    narrowBass(out, shape.sampleRate, 300.0, 0.8);
    return out;
}

} // namespace

Stereo makeRainSoft(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {150.0, 0.6, 0.02, 0.1, 0.3, 1.5, 0.045, 15000.0, 0.01, 0.3});
}

Stereo makeRainMedium(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {300.0, 0.8, 0.016, 0.1, 0.3, 0.6, 0.07, 16000.0, 0.02, 0.25});
}

Stereo makeRain(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {800.0, 1.0, 0.024, 0.1, 0.3, 1.5, 0.1, 16000.0, 0.04, 0.2});
}

Stereo makeRainHeavy(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng, {1200.0, 1.3, 0.024, 0.06, 0.3, 2.25, 0.12, 16000.0, 0.08, 0.2});
}

} // namespace velkin::assetgen
