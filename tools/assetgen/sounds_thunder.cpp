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

// One reflection or far part of the channel: a burst of noise, darker the later it arrives
// and the further the strike.
Mono echo(const LoopShape& shape, Rng& rng, double delay, double distance) {
    Mono burst = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.08, 0.5));
    // Sound that has come the long way round swells in rather than starting sharp.
    const std::size_t rise = shape.length(rng.uniform(0.02, 0.12));
    for (std::size_t i = 0; i < rise && i < burst.size(); ++i) {
        burst[i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * double(i) / double(rise)));
    }
    const double topHz =
        60.0 + 500.0 * std::exp(-delay / 2.0) / distance * rng.logUniform(0.5, 2.0);
    filterOnce(burst, shape.sampleRate, FilterMode::Lowpass, topHz, 0.7);
    filterOnce(burst, shape.sampleRate, FilterMode::Lowpass, topHz, 0.7);
    return withRms(burst, 1.0);
}

// The channel is kilometres long and bent: its parts arrive in clumps over several seconds,
// each clump a cluster of echoes, so every roll has its own rhythm. A distant strike has no
// sharp front, since even its nearest part is far.
void addStrike(Stereo& out, const LoopShape& shape, Rng& rng, double start) {
    const double distance = rng.logUniform(0.35, 1.0); // 1 is the far edge of the storm
    const double size = 0.25 * logNormalGain(rng, 1.0, 4.0) / distance;
    const double rollSeconds = rng.uniform(3.0, 8.0);
    const double front = distance < 0.55 ? 0.0 : rng.uniform(0.3, 1.5);
    if (distance < 0.55) {
        const PanGains pan = panGains(rng.uniform(-0.5, 0.5));
        const double gain = 0.15 * size;
        addEvent(out, shape.at(start), crack(shape, rng, 500.0 + 500.0 * rng.uniform()),
                 {gain * pan.left, gain * pan.right});
    }
    const int clumps = 2 + static_cast<int>(rng.uniform(0.0, 5.0));
    for (int c = 0; c < clumps; ++c) {
        const double at = c == 0 ? front : front + rng.uniform(0.0, rollSeconds);
        const double clumpGain = size * std::exp(-at / rollSeconds) * rng.logUniform(0.4, 1.0);
        const double spread = rng.uniform(0.3, 1.5);
        const double pan = rng.uniform(-0.7, 0.7);
        const int echoes = 10 + static_cast<int>(rng.uniform(0.0, 30.0));
        for (int k = 0; k < echoes; ++k) {
            const double delay = at + rng.exponential(1.0 / spread);
            const double gain =
                clumpGain * std::exp(-(delay - at) / spread) * rng.logUniform(0.3, 1.0);
            const PanGains g = panGains(pan + rng.uniform(-0.3, 0.3));
            addEvent(out, shape.at(start + delay), echo(shape, rng, delay, distance),
                     {gain * g.left, gain * g.right});
        }
    }
}

// The storm's shared rumble, rolling with slow swells.
Stereo rumble(const LoopShape& shape, Rng& rng) {
    Stereo low = lowRumble(shape, rng, 110.0, 0.5);
    multiply(low, multiScaleLevel(shape, rng, {{2.5, 0.5}, {1.0, 1.0}, {0.5, 1.0}}));
    Stereo roll = noisePair(rng, shape.frames, brownNoise, 0.6);
    filterLoop(roll, shape.sampleRate, FilterMode::Lowpass, 450.0, 0.7);
    multiply(withRms(roll, 1.0), multiScaleLevel(shape, rng, {{1.2, 1.0}, {0.6, 1.0}}));
    addScaled(low, roll, 1.0);
    return low;
}

// Rain far off and under cover: a soft, darkened patter rather than bright drops.
Stereo distantRain(const LoopShape& shape, Rng& rng) {
    Stereo rain = noisePair(rng, shape.frames, pinkNoise, 0.8);
    filterLoop(rain, shape.sampleRate, FilterMode::Highpass, 200.0, 0.7);
    filterLoop(rain, shape.sampleRate, FilterMode::Lowpass, 2500.0, 0.7);
    multiply(withRms(rain, 1.0),
             multiScaleLevel(shape, rng, {{0.4, 0.4}, {0.12, 0.5}, {0.05, 0.4}}));
    return rain;
}

} // namespace

Stereo makeThunder(const LoopShape& shape, Rng& rng) {
    Stereo out = rumble(shape, rng);
    scale(out, 0.35);
    addScaled(out, distantRain(shape, rng), 0.07);
    std::vector<double> strikes = poissonTimes(rng, shape.seconds(), 1.0 / 6.0);
    for (double t : strikes) {
        addStrike(out, shape, rng, t);
    }
    narrowBass(out, shape.sampleRate, 600.0, 0.5);
    return out;
}

} // namespace velkin::assetgen
