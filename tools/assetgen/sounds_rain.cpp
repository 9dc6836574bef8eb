// Rain is a hiss of countless distant drops plus individually placed near drops; heavier rain has
// more drops, a louder and darker hiss and a low roar. Thunder rolls over light rain.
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

Stereo makeThunder(const LoopShape& shape, Rng& rng) {
    Stereo out =
        rainLoop(shape, rng,
                 {120.0, {0.05, 0.25}, {0.0003, 0.0015}, 9000.0, 0.15, 0.1, 600.0, 8000.0, 0.02});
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
