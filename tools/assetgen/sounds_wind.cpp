// Wind: coloured noise through band filters whose centre and level follow slow gust curves.
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Broad band of moving air whose centre rises and whose level swells with `gust` (0..1+).
Stereo airBody(const LoopShape& shape, Rng& rng, const std::function<double(std::size_t)>& gust,
               double lowHz, double spanHz, double q) {
    Stereo body = noisePair(rng, shape.frames, pinkNoise, 0.55);
    filterLoop(
        body, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return lowHz + spanHz * gust(i); }, q);
    multiply(withRms(body, 1.0),
             envelopeOf(shape.frames, [&](std::size_t i) { return 0.3 + 0.7 * gust(i); }));
    return body;
}

// A narrow, whistling resonance that sings up as the gust builds.
Stereo whistle(const LoopShape& shape, Rng& rng, const std::function<double(std::size_t)>& gust,
               double lowHz, double spanHz, double q, double power) {
    Stereo tone = noisePair(rng, shape.frames, whiteNoise, 0.3);
    filterLoop(
        tone, shape.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return lowHz + spanHz * gust(i); }, q);
    multiply(withRms(tone, 1.0),
             envelopeOf(shape.frames, [&](std::size_t i) { return std::pow(gust(i), power); }));
    return tone;
}

std::function<double(std::size_t)> clampedCurve(const PeriodicCurve& curve) {
    return [&curve](std::size_t i) { return std::clamp(curve(i), 0.0, 1.0); };
}

} // namespace

Stereo makeWind(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve curve(rng, pointsEvery(shape, 2.5), shape.frames, -0.1, 1.0);
    const auto gust = clampedCurve(curve);
    Stereo out = airBody(shape, rng, gust, 300.0, 500.0, 0.8);
    addScaled(out, whistle(shape, rng, gust, 550.0, 500.0, 9.0, 2.0), 0.35);
    addScaled(out, lowRumble(shape, rng, 140.0, 0.4), 0.3);
    return out;
}

Stereo makeWindGust(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve calm(rng, pointsEvery(shape, 3.0), shape.frames, 0.0, 0.25);
    Mono gusts(shape.frames, 0.0f);
    const int count = static_cast<int>(std::round(shape.seconds() / 5.0));
    for (int k = 0; k < count; ++k) {
        const double start = (k + rng.uniform(0.0, 0.4)) * shape.seconds() / count;
        addSwell(gusts, shape.at(start), shape.length(rng.uniform(1.0, 2.2)),
                 shape.length(rng.uniform(2.0, 3.5)), rng.uniform(0.7, 1.0));
    }
    const auto gust = [&](std::size_t i) {
        return std::clamp(calm(i) + static_cast<double>(gusts[i]), 0.0, 1.2);
    };
    Stereo out = airBody(shape, rng, gust, 250.0, 900.0, 0.7);
    addScaled(out, whistle(shape, rng, gust, 600.0, 700.0, 7.0, 2.5), 0.45);
    Stereo rush = noisePair(rng, shape.frames, whiteNoise, 0.6);
    filterLoop(rush, shape.sampleRate, FilterMode::Highpass, 2500.0, 0.7);
    multiply(withRms(rush, 1.0),
             envelopeOf(shape.frames, [&](std::size_t i) { return std::pow(gust(i), 3.0); }));
    addScaled(out, rush, 0.15);
    addScaled(out, lowRumble(shape, rng, 120.0, 0.4), 0.3);
    return out;
}

Stereo makeWindHowl(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve curve(rng, pointsEvery(shape, 3.0), shape.frames, 0.0, 1.0);
    const auto howl = clampedCurve(curve);
    Stereo out = airBody(shape, rng, howl, 250.0, 400.0, 0.8);
    scale(out, 0.6);
    // Two resonances a fifth apart, like wind across an opening.
    addScaled(out, whistle(shape, rng, howl, 240.0, 230.0, 22.0, 1.0), 1.3);
    addScaled(out, whistle(shape, rng, howl, 360.0, 345.0, 26.0, 1.5), 0.7);
    addScaled(out, lowRumble(shape, rng, 110.0, 0.4), 0.3);
    return out;
}

Stereo makeWindDraft(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve slow(rng, pointsEvery(shape, 0.8), shape.frames, 0.75, 1.0);
    const PeriodicCurve flutter(rng, pointsEvery(shape, 0.07), shape.frames, 0.85, 1.1);
    const auto level = [&](std::size_t i) { return slow(i) * flutter(i); };
    Stereo hiss = noisePair(rng, shape.frames, whiteNoise, 0.3);
    filterLoop(hiss, shape.sampleRate, FilterMode::Bandpass, 2200.0, 0.6);
    multiply(withRms(hiss, 1.0), envelopeOf(shape.frames, level));
    const auto pitch = [&](std::size_t i) { return (slow(i) - 0.75) * 4.0; };
    Stereo out = hiss;
    addScaled(out, whistle(shape, rng, pitch, 1100.0, 90.0, 35.0, 1.0), 0.5);
    addScaled(out, lowRumble(shape, rng, 200.0, 0.4), 0.25);
    return out;
}

Stereo makeWindSoft(const LoopShape& shape, Rng& rng) {
    const PeriodicCurve curve(rng, pointsEvery(shape, 4.0), shape.frames, 0.0, 1.0);
    const auto breeze = clampedCurve(curve);
    Stereo out = noisePair(rng, shape.frames, pinkNoise, 0.6);
    filterLoop(
        out, shape.sampleRate, FilterMode::Lowpass,
        [&](std::size_t i) { return 450.0 + 450.0 * breeze(i); }, 0.6);
    multiply(withRms(out, 1.0),
             envelopeOf(shape.frames, [&](std::size_t i) { return 0.55 + 0.45 * breeze(i); }));
    Stereo air = noisePair(rng, shape.frames, whiteNoise, 0.7);
    filterLoop(air, shape.sampleRate, FilterMode::Highpass, 3000.0, 0.7);
    multiply(withRms(air, 1.0), envelopeOf(shape.frames, [&](std::size_t i) { return breeze(i); }));
    addScaled(out, air, 0.05);
    return out;
}

} // namespace velkin::assetgen
