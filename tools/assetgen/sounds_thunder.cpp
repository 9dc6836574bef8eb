// Thunder in a distant storm: strikes at random (Poisson) times and of random size and
// distance. A near strike opens with a crack, a train of N-waves from the nearest part of the
// channel; every strike then rolls as many delayed reflections and far parts of the channel
// arrive, each later one quieter and darker, since air takes the highs off with distance. A
// shared low rumble swells and fades under it all, over faint rain.
#include "events.h"
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// N-waves of a few milliseconds each, arriving over a fraction of a second: the tearing crack.
Mono crack(const LoopShape& shape, Rng& rng, double topHz) {
    Mono out(shape.length(0.5), 0.0f);
    const int waves = 12 + static_cast<int>(rng.uniform(0.0, 20.0));
    for (int k = 0; k < waves; ++k) {
        const auto at = static_cast<std::size_t>(rng.exponential(1.0 / 0.08) * shape.sampleRate);
        const std::size_t width = shape.length(rng.uniform(0.001, 0.005));
        const double gain = rng.uniform(0.3, 1.0);
        for (std::size_t i = 0; i < width && at + i < out.size(); ++i) {
            out[at + i] += static_cast<float>(gain * (1.0 - 2.0 * double(i) / double(width)));
        }
    }
    filterOnce(out, shape.sampleRate, FilterMode::Lowpass, topHz, 0.7);
    filterOnce(out, shape.sampleRate, FilterMode::Lowpass, topHz, 0.7);
    return withRms(out, 1.0);
}

// One reflection or far part of the channel: a burst of noise around `centreHz`.
Mono echo(const LoopShape& shape, Rng& rng, double centreHz) {
    Mono burst = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.08, 0.5));
    // Sound that has come the long way round swells in rather than starting sharp.
    const std::size_t rise = shape.length(rng.uniform(0.02, 0.12));
    for (std::size_t i = 0; i < rise && i < burst.size(); ++i) {
        burst[i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * double(i) / double(rise)));
    }
    const double hz = centreHz * rng.logUniform(0.75, 1.33);
    filterOnce(burst, shape.sampleRate, FilterMode::Bandpass, hz, 1.5);
    filterOnce(burst, shape.sampleRate, FilterMode::Bandpass, hz, 1.5);
    return withRms(burst, 1.0);
}

// The channel is kilometres long and bent: its parts arrive in clumps over several seconds,
// each clump a cluster of echoes, so every roll has its own rhythm. Each part lies at its own
// distance and bend, so each clump has its own colour, darker the later it arrives and the
// further the strike, since air takes the highs off with distance: a roll is a scatter of
// patches over time and pitch, never one column. A distant strike has no sharp front, since
// even its nearest part is far.
void addStrike(Stereo& out, const LoopShape& shape, Rng& rng, double start) {
    const double distance = rng.logUniform(0.35, 1.0); // 1 is the far edge of the storm
    const double size = 0.12 * logNormalGain(rng, 1.0, 4.0) / distance;
    const double rollSeconds = rng.uniform(3.0, 8.0);
    const double front = distance < 0.55 ? 0.0 : rng.uniform(0.3, 1.5);
    if (distance < 0.55) {
        const PanGains pan = panGains(rng.uniform(-0.5, 0.5));
        const double gain = 0.15 * size;
        addEvent(out, shape.at(start), crack(shape, rng, 300.0 + 400.0 * rng.uniform()),
                 {gain * pan.left, gain * pan.right});
    }
    const int clumps = 2 + static_cast<int>(rng.uniform(0.0, 5.0));
    for (int c = 0; c < clumps; ++c) {
        const double at = c == 0 ? front : front + rng.uniform(0.0, rollSeconds);
        const double clumpGain = size * std::exp(-at / rollSeconds) * rng.logUniform(0.4, 1.0);
        const double spread = rng.uniform(0.3, 1.5);
        const double pan = rng.uniform(-0.7, 0.7);
        const double centreHz = std::max(45.0, (60.0 + 250.0 * std::exp(-at / 2.0) / distance) *
                                                   rng.logUniform(0.25, 1.3));
        const int echoes = 10 + static_cast<int>(rng.uniform(0.0, 30.0));
        for (int k = 0; k < echoes; ++k) {
            const double delay = at + rng.exponential(1.0 / spread);
            const double gain =
                clumpGain * std::exp(-(delay - at) / spread) * rng.logUniform(0.3, 1.0);
            const PanGains g = panGains(pan + rng.uniform(-0.3, 0.3));
            addEvent(out, shape.at(start + delay), echo(shape, rng, centreHz),
                     {gain * g.left, gain * g.right});
        }
    }
}

// The roll: irregular swells a second or so apart, many decibels deep, as the rumble comes and
// goes with the bends of far channels. Swells of random length and height at random times
// overlap into a curve with no beat; a sine would pulse.
Mono rolling(const LoopShape& shape, Rng& rng, double depthDb) {
    Mono swells(shape.frames, 0.0f);
    for (double t : poissonTimes(rng, shape.seconds(), 1.6)) {
        const double width = rng.uniform(0.3, 1.4);
        const double rise = width * rng.uniform(0.25, 0.6);
        addSwell(swells, shape.at(t), shape.length(rise), shape.length(width - rise),
                 rng.uniform(0.3, 1.0));
    }
    // Between swells the rumble never rests on one level.
    const Mono drift = smoothNoise(shape, rng, 0.1);
    return envelopeOf(shape.frames, [&](std::size_t i) {
        const double swell = 1.2 * std::tanh(swells[i] / 1.2) - 1.0;
        return std::pow(10.0, (depthDb * swell + 0.25 * depthDb * drift[i]) / 20.0);
    });
}

// The storm's shared rumble, a stack of bands each rolling on its own: far parts of the channel
// lift the deepest bands while nearer ones growl higher up, so a swell rarely lifts them all at
// once and no stretch of the roll comes back the same.
Stereo rumble(const LoopShape& shape, Rng& rng, double depthDb) {
    struct Layer {
        double lowHz, highHz, rms;
    };
    constexpr Layer layers[] = {{0.0, 70.0, 1.0},    {70.0, 140.0, 0.85}, {140.0, 250.0, 0.7},
                                {250.0, 400.0, 0.6}, {400.0, 600.0, 0.6}, {600.0, 850.0, 0.6},
                                {850.0, 1200.0, 0.6}};
    Stereo out(shape.frames);
    for (const Layer& layer : layers) {
        Stereo band = noisePair(rng, shape.frames, pinkNoise, 0.6);
        if (layer.lowHz > 0.0) {
            filterLoop(band, shape.sampleRate, FilterMode::Highpass, layer.lowHz, 0.7);
            filterLoop(band, shape.sampleRate, FilterMode::Highpass, layer.lowHz, 0.7);
        }
        filterLoop(band, shape.sampleRate, FilterMode::Lowpass, layer.highHz, 0.7);
        filterLoop(band, shape.sampleRate, FilterMode::Lowpass, layer.highHz, 0.7);
        multiply(withRms(band, layer.rms), rolling(shape, rng, depthDb));
        addScaled(out, band, 1.0);
    }
    return out;
}

// Rain far off and under cover: a soft, darkened hiss with a patter of drops on it, each drop
// ringing in its own part of the spectrum (a leaf, a puddle, a roof), so the patter flickers
// differently in every band instead of swelling as one.
Stereo distantRain(const LoopShape& shape, Rng& rng) {
    Stereo rain = noisePair(rng, shape.frames, pinkNoise, 0.8);
    filterLoop(rain, shape.sampleRate, FilterMode::Highpass, 900.0, 0.7);
    filterLoop(rain, shape.sampleRate, FilterMode::Highpass, 900.0, 0.7);
    filterLoop(rain, shape.sampleRate, FilterMode::Lowpass, 2500.0, 0.7);
    withRms(rain, 0.5);
    Stereo patter(shape.frames);
    for (double t : poissonTimes(rng, shape.seconds(), 90.0)) {
        Mono drop = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.004, 0.025));
        const double hz = rng.logUniform(1000.0, 8000.0);
        filterOnce(drop, shape.sampleRate, FilterMode::Bandpass, hz, 4.0);
        const PanGains pan = panGains(rng.uniform(-0.8, 0.8));
        // Far off, the air has taken most of the highs from the brighter drops.
        const double gain = logNormalGain(rng, 1.0, 6.0) * std::pow(1000.0 / hz, 1.5);
        addEvent(patter, shape.at(t), drop, {gain * pan.left, gain * pan.right});
    }
    filterLoop(patter, shape.sampleRate, FilterMode::Lowpass, 3000.0, 0.7);
    filterLoop(patter, shape.sampleRate, FilterMode::Lowpass, 3000.0, 0.7);
    addScaled(rain, withRms(patter, 1.0), 1.0);
    return rain;
}

} // namespace

Stereo makeThunder(const LoopShape& shape, Rng& rng) {
    Stereo out = rumble(shape, rng, 48.0);
    scale(out, 0.35);
    addScaled(out, distantRain(shape, rng), 0.12);
    std::vector<double> strikes = poissonTimes(rng, shape.seconds(), 1.0 / 6.0);
    for (double t : strikes) {
        addStrike(out, shape, rng, t);
    }
    narrowBass(out, shape.sampleRate, 600.0, 0.5);
    return out;
}

} // namespace velkin::assetgen
