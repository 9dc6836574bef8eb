// A bubble in water rings at its Minnaert frequency (about 3.3 m/r Hz for radius r), damped
// within a few cycles, its pitch rising as it shrinks (van den Doel, "Physically based models
// for liquid sounds", 2005); foam is millions of them, of a millimetre or less, most too faint
// to hear one by one, so a hiss with a few sharp ticks standing out of it. Spray falling back
// into the water adds broadband ticks.
#include "sea_fizz.h"

#include "events.h"
#include "sea_waves.h"
#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Spray falling back ticks over the whole top of the spectrum, no brighter than the hiss.
constexpr double tickLowHz = 3000.0;
constexpr double tickHighHz = 16000.0;

// Van den Doel's damping of a bubble ringing at `hz` (per second): viscous and thermal losses.
double bubbleDamping(double hz) {
    return 0.13 * hz + 0.0072 * std::pow(hz, 1.5);
}

Mono click(Rng& rng, double sampleRate, const FizzStyle& style) {
    if (rng.uniform() < 0.4) {
        const double hz = rng.logUniform(style.lowHz, style.highHz);
        const double decay = rng.uniform(3.0, 10.0) / bubbleDamping(hz);
        return bubble(sampleRate, hz, rng.uniform(0.05, 0.3), decay);
    }
    Mono tick = noiseBurst(rng, sampleRate, rng.uniform(0.0003, 0.0012));
    filterOnce(tick, sampleRate, FilterMode::Highpass, tickLowHz, 0.7);
    filterOnce(tick, sampleRate, FilterMode::Lowpass, tickHighHz, 0.7);
    return tick;
}

double peakLevel(const Mono& x) {
    double peak = 1e-12;
    for (float v : x) {
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    }
    return peak;
}

} // namespace

Stereo foamFizz(const LoopShape& shape, Rng& rng, const FizzStyle& style, const Mono& foam,
                const Mono& hiss, double rate) {
    Stereo out(shape.frames);
    // Thinning a Poisson process at the busiest rate: each candidate kept as often as the foam
    // at its moment says.
    double busiest = 0.0;
    for (float f : foam) {
        busiest = std::max(busiest, static_cast<double>(f));
    }
    const double most = std::max(busiest, 1e-6) * style.perSecond;
    // However many bubbles burst, none is more than twice the spread over the median.
    const double loudest = std::pow(10.0, 2.0 * style.spreadDb / 20.0);
    for (double t = rng.exponential(most); t < shape.seconds(); t += rng.exponential(most)) {
        const auto frame = static_cast<std::size_t>(t * shape.sampleRate);
        const double thick = curveAt(foam, rate, shape.sampleRate, frame);
        if (rng.uniform() * busiest >= thick) {
            continue;
        }
        Mono c = click(rng, shape.sampleRate, style);
        const double level = style.gain * curveAt(hiss, rate, shape.sampleRate, frame) *
                             std::min(logNormalGain(rng, 1.0, style.spreadDb), loudest) /
                             peakLevel(c);
        const PanGains pan = panGains(rng.uniform(-0.8, 0.8));
        addEvent(out, frame, c, {pan.left * level, pan.right * level});
    }
    return out;
}

} // namespace velkin::assetgen
