/*
 * Synthesises short decaying mono sounds sample by sample, one from a gliding sine and one from
 * random values.
 */
#include "events.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

Mono bubble(double sampleRate, double hz, double glide, double decaySeconds) {
    // Seven decay times bring the envelope down to exp(-7), about 0.0009, so the cut at the end is
    // barely audible.
    const auto frames = static_cast<std::size_t>(decaySeconds * 7.0 * sampleRate);
    Mono out(frames);
    const double attack = 0.0004 * sampleRate;
    const double glideTime = 0.3 * decaySeconds;
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = hz * (1.0 + glide * (1.0 - std::exp(-t / glideTime)));
        // Summing phase steps keeps the sine continuous while its frequency moves; computing
        // sin(2πft) from the current f would bend the pitch.
        phase += 2.0 * M_PI * f / sampleRate;
        const double rise = std::min(1.0, static_cast<double>(i) / attack);
        out[i] = static_cast<float>(rise * std::exp(-t / decaySeconds) * std::sin(phase));
    }
    return out;
}

Mono noiseBurst(Rng& rng, double sampleRate, double decaySeconds) {
    const auto frames = static_cast<std::size_t>(std::max(2.0, decaySeconds * 6.0 * sampleRate));
    Mono out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        out[i] = static_cast<float>(rng.bipolar() * std::exp(-t / decaySeconds));
    }
    return out;
}

} // namespace velkin::assetgen
