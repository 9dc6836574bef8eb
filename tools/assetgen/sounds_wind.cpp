// Wind: coloured noise through band filters whose centre and level follow slow gust curves.
#include "recipes.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

std::size_t pointsEvery(const LoopSpec& spec, double seconds) {
    return static_cast<std::size_t>(std::max(2.0, std::round(spec.seconds() / seconds)));
}

// Broad band of moving air whose centre rises and whose level swells with `gust` (0..1+).
Stereo airBody(const LoopSpec& spec, Rng& rng, const std::function<double(std::size_t)>& gust,
               double lowHz, double spanHz, double q) {
    Stereo body = noisePair(rng, spec.frames, pinkNoise, 0.55);
    filterLoop(
        body, spec.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return lowHz + spanHz * gust(i); }, q);
    multiply(withRms(body, 1.0),
             envelopeOf(spec.frames, [&](std::size_t i) { return 0.3 + 0.7 * gust(i); }));
    return body;
}

// A narrow, whistling resonance that sings up as the gust builds.
Stereo whistle(const LoopSpec& spec, Rng& rng, const std::function<double(std::size_t)>& gust,
               double lowHz, double spanHz, double q, double power) {
    Stereo tone = noisePair(rng, spec.frames, whiteNoise, 0.3);
    filterLoop(
        tone, spec.sampleRate, FilterMode::Bandpass,
        [&](std::size_t i) { return lowHz + spanHz * gust(i); }, q);
    multiply(withRms(tone, 1.0),
             envelopeOf(spec.frames, [&](std::size_t i) { return std::pow(gust(i), power); }));
    return tone;
}

Stereo rumble(const LoopSpec& spec, Rng& rng, double cutoffHz) {
    Stereo low = noisePair(rng, spec.frames, brownNoise, 0.4);
    filterLoop(low, spec.sampleRate, FilterMode::Lowpass, cutoffHz, 0.7);
    return withRms(low, 1.0);
}

std::function<double(std::size_t)> clampedCurve(const PeriodicCurve& curve) {
    return [&curve](std::size_t i) { return std::clamp(curve(i), 0.0, 1.0); };
}

} // namespace

Stereo makeWind(const LoopSpec& spec, Rng& rng) {
    const PeriodicCurve curve(rng, pointsEvery(spec, 2.5), spec.frames, -0.1, 1.0);
    const auto gust = clampedCurve(curve);
    Stereo out = airBody(spec, rng, gust, 300.0, 500.0, 0.8);
    addScaled(out, whistle(spec, rng, gust, 550.0, 500.0, 9.0, 2.0), 0.35);
    addScaled(out, rumble(spec, rng, 140.0), 0.3);
    return out;
}

Stereo makeWindGust(const LoopSpec& spec, Rng& rng) {
    const PeriodicCurve calm(rng, pointsEvery(spec, 3.0), spec.frames, 0.0, 0.25);
    Mono gusts(spec.frames, 0.0f);
    const int count = static_cast<int>(std::round(spec.seconds() / 5.0));
    for (int k = 0; k < count; ++k) {
        const double start = (k + rng.uniform(0.0, 0.4)) * spec.seconds() / count;
        addSwell(gusts, spec.at(start), spec.length(rng.uniform(1.0, 2.2)),
                 spec.length(rng.uniform(2.0, 3.5)), rng.uniform(0.7, 1.0));
    }
    const auto gust = [&](std::size_t i) {
        return std::clamp(calm(i) + static_cast<double>(gusts[i]), 0.0, 1.2);
    };
    Stereo out = airBody(spec, rng, gust, 250.0, 900.0, 0.7);
    addScaled(out, whistle(spec, rng, gust, 600.0, 700.0, 7.0, 2.5), 0.45);
    Stereo rush = noisePair(rng, spec.frames, whiteNoise, 0.6);
    filterLoop(rush, spec.sampleRate, FilterMode::Highpass, 2500.0, 0.7);
    multiply(withRms(rush, 1.0),
             envelopeOf(spec.frames, [&](std::size_t i) { return std::pow(gust(i), 3.0); }));
    addScaled(out, rush, 0.15);
    addScaled(out, rumble(spec, rng, 120.0), 0.3);
    return out;
}

Stereo makeWindHowl(const LoopSpec& spec, Rng& rng) {
    const PeriodicCurve curve(rng, pointsEvery(spec, 3.0), spec.frames, 0.0, 1.0);
    const auto howl = clampedCurve(curve);
    Stereo out = airBody(spec, rng, howl, 250.0, 400.0, 0.8);
    scale(out, 0.6);
    // Two resonances a fifth apart, like wind across an opening.
    addScaled(out, whistle(spec, rng, howl, 240.0, 230.0, 22.0, 1.0), 1.3);
    addScaled(out, whistle(spec, rng, howl, 360.0, 345.0, 26.0, 1.5), 0.7);
    addScaled(out, rumble(spec, rng, 110.0), 0.3);
    return out;
}

Stereo makeWindDraft(const LoopSpec& spec, Rng& rng) {
    const PeriodicCurve slow(rng, pointsEvery(spec, 0.8), spec.frames, 0.75, 1.0);
    const PeriodicCurve flutter(rng, pointsEvery(spec, 0.07), spec.frames, 0.85, 1.1);
    const auto level = [&](std::size_t i) { return slow(i) * flutter(i); };
    Stereo hiss = noisePair(rng, spec.frames, whiteNoise, 0.3);
    filterLoop(hiss, spec.sampleRate, FilterMode::Bandpass, 2200.0, 0.6);
    multiply(withRms(hiss, 1.0), envelopeOf(spec.frames, level));
    const auto pitch = [&](std::size_t i) { return (slow(i) - 0.75) * 4.0; };
    Stereo out = hiss;
    addScaled(out, whistle(spec, rng, pitch, 1100.0, 90.0, 35.0, 1.0), 0.5);
    addScaled(out, rumble(spec, rng, 200.0), 0.25);
    return out;
}

Stereo makeWindSoft(const LoopSpec& spec, Rng& rng) {
    const PeriodicCurve curve(rng, pointsEvery(spec, 4.0), spec.frames, 0.0, 1.0);
    const auto breeze = clampedCurve(curve);
    Stereo out = noisePair(rng, spec.frames, pinkNoise, 0.6);
    filterLoop(
        out, spec.sampleRate, FilterMode::Lowpass,
        [&](std::size_t i) { return 450.0 + 450.0 * breeze(i); }, 0.6);
    multiply(withRms(out, 1.0),
             envelopeOf(spec.frames, [&](std::size_t i) { return 0.55 + 0.45 * breeze(i); }));
    Stereo air = noisePair(rng, spec.frames, whiteNoise, 0.7);
    filterLoop(air, spec.sampleRate, FilterMode::Highpass, 3000.0, 0.7);
    multiply(withRms(air, 1.0), envelopeOf(spec.frames, [&](std::size_t i) { return breeze(i); }));
    addScaled(out, air, 0.05);
    return out;
}

} // namespace velkin::assetgen
