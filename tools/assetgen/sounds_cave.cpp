// A cave: water drips from many points, near and far. Each point drips fairly steadily, though
// its rate drifts as the water feeding it does, so that together they fall a few times a second
// at irregular times. A drop that lands in a pool is a click and a short blip whose pitch rises
// as the bubble it trapped shrinks; one that lands on wet rock is the click alone. Drops from one
// point are alike but never the same; points differ in what they fall into and how far off they
// are, so drops range widely in size and loudness. The space is heard in early reflections and a
// short dark tail, the far drops more through it than the near, over the low rumble of the
// cave's moving air.
#include "events.h"
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velkin::assetgen {

namespace {

struct DripPoint {
    double meanGapSeconds;
    int regularity; // gamma shape of the gaps between its drops: larger is steadier
    double hz;      // the blip of a typical drop here
    double gain;
    double pan;
    double poolShare; // drops that blip in water rather than click on rock
    double distance;  // 0 near .. 1 far: far drops are duller and heard more through the space
};

// What a drop becomes: the dry sound, and what it sends into the space.
struct CaveBuses {
    Stereo dry;
    Stereo send;
};

std::vector<DripPoint> dripPoints(Rng& rng) {
    std::vector<DripPoint> points;
    // A few near points carry most of the drops, as a handful of steady leaks do in a real cave.
    for (int k = 0; k < 4; ++k) {
        points.push_back({rng.logUniform(0.45, 1.6), 8, rng.logUniform(950.0, 2200.0),
                          rng.logUniform(0.5, 1.0), rng.uniform(-0.8, 0.8), rng.uniform(0.6, 1.0),
                          rng.uniform(0.0, 0.3)});
    }
    for (int k = 0; k < 8; ++k) {
        points.push_back({rng.logUniform(1.5, 6.0), 4, rng.logUniform(900.0, 2200.0),
                          rng.logUniform(0.08, 0.3), rng.uniform(-1.0, 1.0), rng.uniform(0.4, 1.0),
                          rng.uniform(0.5, 1.0)});
    }
    return points;
}

// Drop times of one point around the loop: gamma gaps, at a rate that drifts by about a third.
std::vector<double> dropTimes(const LoopShape& shape, Rng& rng, const DripPoint& p) {
    const Mono drift = smoothNoise(shape, rng, 12.0);
    std::vector<double> times;
    for (double t = rng.uniform(0.0, p.meanGapSeconds); t < shape.seconds();) {
        times.push_back(t);
        const double rate = 1.0 + 0.8 * drift[shape.at(t)];
        t += p.meanGapSeconds / std::max(0.5, rate) * gammaUnit(rng, p.regularity);
    }
    return times;
}

// The drop's note: the bubble it trapped rings and dies away, its pitch rising steadily as it
// shrinks (by `rise` of its pitch each time constant, after van den Doel's bubble), while the
// water the drop threw up falls back around it, so the note is never bare.
Mono note(double sampleRate, double hz, double decaySeconds, double rise) {
    const auto frames = static_cast<std::size_t>(6.0 * decaySeconds * sampleRate);
    const double attack = 0.0004 * sampleRate;
    Mono out(frames);
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        phase += 2.0 * M_PI * hz * (1.0 + rise * t / decaySeconds) / sampleRate;
        const double onset = std::min(1.0, static_cast<double>(i) / attack);
        out[i] = static_cast<float>(onset * std::exp(-t / decaySeconds) * std::sin(phase));
    }
    return out;
}

Mono blip(const LoopShape& shape, Rng& rng, const DripPoint& p, double size) {
    const double hz = p.hz * rng.uniform(0.92, 1.08) / size;
    const double decay = 0.012 * size * rng.uniform(0.7, 1.4);
    Mono ring = note(shape.sampleRate, hz, decay, rng.uniform(0.05, 0.25));
    Mono wash = noiseBurst(rng, shape.sampleRate, decay * rng.uniform(0.5, 1.0));
    filterOnce(wash, shape.sampleRate, FilterMode::Bandpass, hz * rng.uniform(1.0, 1.5), 2.5);
    ring.resize(std::max(ring.size(), wash.size()), 0.0f);
    addScaled(ring, wash, rng.uniform(0.5, 1.5));
    return ring;
}

// The impact: a broadband tick and the splash after it, brightest around 4-6 kHz.
Mono click(const LoopShape& shape, Rng& rng) {
    Mono tick = noiseBurst(rng, shape.sampleRate, rng.uniform(0.0002, 0.0005));
    filterOnce(tick, shape.sampleRate, FilterMode::Highpass, 700.0, 0.7);
    filterOnce(tick, shape.sampleRate, FilterMode::Lowpass, 6500.0, 0.7);
    filterOnce(tick, shape.sampleRate, FilterMode::Lowpass, 6500.0, 0.7);
    Mono splash = noiseBurst(rng, shape.sampleRate, rng.uniform(0.002, 0.006));
    filterOnce(splash, shape.sampleRate, FilterMode::Bandpass, rng.uniform(3800.0, 6000.0), 1.5);
    filterOnce(splash, shape.sampleRate, FilterMode::Lowpass, 8000.0, 0.7);
    splash.resize(std::max(splash.size(), tick.size()), 0.0f);
    addScaled(splash, tick, 1.0);
    return splash;
}

Mono dropSound(const LoopShape& shape, Rng& rng, const DripPoint& p, double size) {
    const Mono tick = click(shape, rng);
    Mono drop(tick.size(), 0.0f);
    addScaled(drop, tick, logNormalGain(rng, 0.4, 5.0));
    if (rng.uniform() < p.poolShare) {
        const Mono ring = blip(shape, rng, p, size);
        drop.resize(std::max(drop.size(), ring.size()), 0.0f);
        addScaled(drop, ring, 1.0);
    }
    if (p.distance > 0.4) {
        filterOnce(drop, shape.sampleRate, FilterMode::Lowpass, 6000.0 - 3500.0 * p.distance, 0.7);
    }
    return drop;
}

void place(CaveBuses& buses, const LoopShape& shape, const DripPoint& p, const Mono& drop, double t,
           double gain, PanGains pan) {
    const std::size_t at = shape.at(t);
    const double near = gain * (1.0 - 0.6 * p.distance);
    const double far = gain * (0.2 + 0.8 * p.distance);
    addEvent(buses.dry, at, drop, {near * pan.left, near * pan.right});
    addEvent(buses.send, at, drop, {far * pan.left, far * pan.right});
}

void addDrop(CaveBuses& buses, const LoopShape& shape, Rng& rng, const DripPoint& p, double t) {
    const double size = rng.logUniform(0.7, 1.4);
    const double gain = p.gain * logNormalGain(rng, 1.0, 6.0) * std::sqrt(size);
    const PanGains pan = panGains(std::clamp(p.pan + rng.uniform(-0.1, 0.1), -1.0, 1.0));
    place(buses, shape, p, dropSound(shape, rng, p, size), t, gain, pan);
    // A drop into a pool throws up a little jet, whose tip falls back as a smaller drop.
    if (rng.uniform() < 0.4 * p.poolShare) {
        const double rebound = size * rng.uniform(0.45, 0.7);
        place(buses, shape, p, dropSound(shape, rng, p, rebound), t + rng.uniform(0.07, 0.16),
              gain * rng.uniform(0.2, 0.6), pan);
    }
}

// The cave's own air: a low rumble with a broad mode near 70 Hz, slowly breathing.
Stereo caveAir(const LoopShape& shape, Rng& rng) {
    Stereo air = lowRumble(shape, rng, 110.0, 0.3);
    Stereo mode = noisePair(rng, shape.frames, whiteNoise, 0.3);
    filterLoop(mode, shape.sampleRate, FilterMode::Bandpass, 70.0, 1.5);
    addScaled(air, withRms(mode, 1.0), 0.8);
    Stereo hush = noisePair(rng, shape.frames, pinkNoise, 0.8);
    filterLoop(hush, shape.sampleRate, FilterMode::Bandpass, 350.0, 0.8);
    addScaled(air, withRms(hush, 1.0), 0.1);
    // Far off, water trickles and the faintest drops merge into a hiss at the edge of hearing.
    Stereo far = noisePair(rng, shape.frames, pinkNoise, 0.9);
    filterLoop(far, shape.sampleRate, FilterMode::Highpass, 1500.0, 0.7);
    filterLoop(far, shape.sampleRate, FilterMode::Lowpass, 12000.0, 0.7);
    addScaled(air, withRms(far, 1.0), 0.01);
    multiply(air, multiScaleLevel(shape, rng, {{8.0, 0.15}, {2.0, 0.08}}));
    return air;
}

} // namespace

Stereo makeCaveDrip(const LoopShape& shape, Rng& rng) {
    CaveBuses buses{Stereo(shape.frames), Stereo(shape.frames)};
    for (const DripPoint& p : dripPoints(rng)) {
        for (double t : dropTimes(shape, rng, p)) {
            addDrop(buses, shape, rng, p, t);
        }
    }
    echoLoop(buses.send, shape.sampleRate,
             {{0.023, 0.5, true}, {0.041, 0.35, false}, {0.067, 0.25, true}});
    reverbLoop(buses.send, shape.sampleRate, {0.25, 1.0, 1.0, 1.0, 0.3, 0.01});
    Stereo out = std::move(buses.dry);
    addScaled(out, buses.send, 0.25);
    Stereo air = caveAir(shape, rng);
    addScaled(out, withRms(air, 1.0), 0.03);
    narrowBass(out, shape.sampleRate, 600.0, 0.7);
    return out;
}

} // namespace velkin::assetgen
