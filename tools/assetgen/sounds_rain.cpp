// Rain is a hiss of countless distant drops plus individually placed near drops; heavier rain has
// more drops, a louder and darker hiss and a low roar.
#include "events.h"
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct RainStyle {
    double dropsPerSecond;
    double dropGain[2];
    double impactSeconds[2]; // how long a drop's tap lasts
    double impactHighHz;     // softer surfaces take the edge off the tap
    double plinkShare;       // drops that land in water and ring
    double bedLevel;
    double bedLowHz;
    double bedHighHz;
    double roarLevel;
};

Stereo rainBed(const LoopShape& shape, Rng& rng, const RainStyle& style) {
    Stereo bed = noisePair(rng, shape.frames, whiteNoise, 0.8);
    filterLoop(bed, shape.sampleRate, FilterMode::Highpass, style.bedLowHz, 0.7);
    filterLoop(bed, shape.sampleRate, FilterMode::Lowpass, style.bedHighHz, 0.7);
    const PeriodicCurve surge(rng, static_cast<std::size_t>(shape.seconds() / 2.0), shape.frames,
                              0.8, 1.0);
    multiply(withRms(bed, 1.0), envelopeOf(shape.frames, [&](std::size_t i) { return surge(i); }));
    return bed;
}

void addDrops(Stereo& out, const LoopShape& shape, Rng& rng, const RainStyle& style) {
    const auto count = static_cast<std::size_t>(style.dropsPerSecond * shape.seconds());
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = shape.at(rng.uniform(0.0, shape.seconds()));
        const double gain = rng.logUniform(style.dropGain[0], style.dropGain[1]);
        const PanGains pan = panGains(rng.uniform(-0.9, 0.9));
        Mono impact = noiseBurst(rng, shape.sampleRate,
                                 rng.logUniform(style.impactSeconds[0], style.impactSeconds[1]));
        filterOnce(impact, shape.sampleRate, FilterMode::Highpass, rng.uniform(1200.0, 3000.0),
                   0.7);
        filterOnce(impact, shape.sampleRate, FilterMode::Lowpass, style.impactHighHz, 0.7);
        addEvent(out, at, impact, {gain * pan.left, gain * pan.right});
        if (rng.uniform() < style.plinkShare) {
            const Mono ring = bubble(shape.sampleRate, rng.logUniform(1500.0, 4500.0),
                                     rng.uniform(0.2, 0.6), rng.logUniform(0.004, 0.012));
            addEvent(out, at, ring, {0.5 * gain * pan.left, 0.5 * gain * pan.right});
        }
    }
}

Stereo rainLoop(const LoopShape& shape, Rng& rng, const RainStyle& style) {
    Stereo out = rainBed(shape, rng, style);
    scale(out, style.bedLevel);
    addDrops(out, shape, rng, style);
    if (style.roarLevel > 0.0) {
        Stereo roar = noisePair(rng, shape.frames, pinkNoise, 0.7);
        filterLoop(roar, shape.sampleRate, FilterMode::Lowpass, 900.0, 0.7);
        addScaled(out, withRms(roar, 1.0), style.roarLevel);
    }
    return out;
}

} // namespace

Stereo makeRainSoft(const LoopShape& shape, Rng& rng) {
    return rainLoop(shape, rng,
                    {45.0, {0.1, 0.4}, {0.0008, 0.003}, 5000.0, 0.35, 0.006, 900.0, 7000.0, 0.0});
}

Stereo makeRainMedium(const LoopShape& shape, Rng& rng) {
    return rainLoop(
        shape, rng,
        {130.0, {0.05, 0.4}, {0.0004, 0.002}, 9000.0, 0.25, 0.014, 600.0, 8000.0, 0.004});
}

Stereo makeRain(const LoopShape& shape, Rng& rng) {
    return rainLoop(
        shape, rng,
        {350.0, {0.05, 0.35}, {0.0003, 0.0015}, 12000.0, 0.15, 0.03, 500.0, 9000.0, 0.012});
}

Stereo makeRainHeavy(const LoopShape& shape, Rng& rng) {
    return rainLoop(
        shape, rng,
        {1400.0, {0.05, 0.3}, {0.0003, 0.0015}, 12000.0, 0.08, 0.1, 300.0, 7000.0, 0.07});
}

} // namespace velkin::assetgen
