// The sea: breakers one after another at uneven spacing and of uneven size, each building,
// breaking and drawing back (sea_waves.cpp), over the surf further out; the foam fizzes with
// bubbles (sea_fizz.cpp). Each part of the spectrum is churning water, noise whose level
// follows the waves; the bands' long-term levels are those of real surf heard from the beach:
// little below 150 Hz, even through the middle, falling off above 2 kHz.
#include "recipes.h"
#include "sea_fizz.h"
#include "sea_waves.h"
#include "textures.h"

#include <array>
#include <cmath>

namespace velkin::assetgen {

namespace {

constexpr std::array<double, seaBands + 1> bandEdgesHz{40.0, 300.0, 800.0, 2000.0, 5000.0, 16000.0};
// Below this the surf falls away (12 dB an octave), as it does in recordings from a beach.
constexpr double lowestHz = 110.0;
// The top of the foam's hiss rolls off gently towards 16 kHz.
constexpr double hissTopHz = 10000.0;

struct SeaStyle {
    WaveStyle waves;
    FizzStyle fizz;
    BandWeights levelsDb; // each band's long-term level per third of an octave
};

// Churning water in one band: pink noise, a little different on each side.
Stereo waterBand(const LoopShape& shape, Rng& rng, std::size_t band) {
    Stereo x = noisePair(rng, shape.frames, pinkNoise, 0.6);
    filterLoop(x, shape.sampleRate, FilterMode::Highpass, bandEdgesHz[band], 0.7);
    filterLoop(x, shape.sampleRate, FilterMode::Lowpass,
               band + 1 == seaBands ? hissTopHz : bandEdgesHz[band + 1], 0.7);
    return withRms(x, 1.0);
}

double meanSquare(const SideCurve& c) {
    double sum = 0.0;
    for (std::size_t k = 0; k < c.points(); ++k) {
        sum += 0.5 * (double(c.l[k]) * c.l[k] + double(c.r[k]) * c.r[k]);
    }
    return sum / static_cast<double>(std::max<std::size_t>(1, c.points()));
}

// The gain that brings a band, after its levels, to its long-term level.
double bandGain(const SeaStyle& style, const SideCurve& level, std::size_t band) {
    const double thirds = 3.0 * std::log2(bandEdgesHz[band + 1] / bandEdgesHz[band]);
    const double power = std::pow(10.0, style.levelsDb[band] / 10.0) * thirds;
    return std::sqrt(power / std::max(meanSquare(level), 1e-30));
}

void applyLevel(Stereo& x, const SideCurve& level, double rate, double sampleRate, double gain) {
    for (std::size_t i = 0; i < x.frames(); ++i) {
        x.l[i] *= static_cast<float>(gain * curveAt(level.l, rate, sampleRate, i));
        x.r[i] *= static_cast<float>(gain * curveAt(level.r, rate, sampleRate, i));
    }
}

// The hiss around each moment at the top of the spectrum, where the fizz is heard.
Mono hissLevel(const SideCurve& level, double gain) {
    Mono out(level.points());
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = static_cast<float>(gain * 0.5 * (level.l[k] + level.r[k]));
    }
    return out;
}

Stereo seaLoop(const LoopShape& shape, Rng& rng, const SeaStyle& style) {
    const std::vector<Breaker> breakers = breakersAround(shape, rng, style.waves);
    const SeaLevels levels = seaLevels(shape, rng, style.waves, breakers);
    Stereo out(shape.frames);
    Mono hiss;
    for (std::size_t b = 0; b < seaBands; ++b) {
        Stereo band = waterBand(shape, rng, b);
        const double gain = bandGain(style, levels.bands[b], b);
        applyLevel(band, levels.bands[b], levels.rate, shape.sampleRate, gain);
        addScaled(out, band, 1.0);
        if (b + 1 == seaBands) {
            hiss = hissLevel(levels.bands[b], gain);
        }
    }
    addScaled(out, foamFizz(shape, rng, style.fizz, levels.foam, hiss, levels.rate), 1.0);
    filterLoop(out, shape.sampleRate, FilterMode::Highpass, lowestHz, 0.7);
    // The roar below 300 Hz is one sound heard by both ears; above it each wave is heard where
    // it breaks.
    narrowBass(out, shape.sampleRate, 300.0, 0.85);
    return out;
}

} // namespace

Stereo makeOcean(const LoopShape& shape, Rng& rng) {
    return seaLoop(
        shape, rng,
        {.waves = {.periodSeconds = 8.5,
                   .gapSpreadDb = 3.0,
                   .setDepthDb = 4.0,
                   .heightSpread = 0.8,
                   .riseSeconds = {1.5, 2.8},
                   .crashSeconds = {0.6, 1.0},
                   .runUpSeconds = {1.5, 2.5},
                   .washSeconds = {0.8, 1.4},
                   .roarShare = 0.6,
                   .washShare = 0.8,
                   .backwashShare = 0.2,
                   .backwashDelay = {2.5, 3.5},
                   .lullShare = 0.65,
                   .fartherPerSecond = 0.15,
                   .lullFoam = 0.15},
         .fizz =
             {.perSecond = 200.0, .lowHz = 2500.0, .highHz = 8000.0, .spreadDb = 5.0, .gain = 4.0},
         .levelsDb = {0.0, 1.0, 0.0, -5.0, -14.0}});
}

Stereo makeOceanCalm(const LoopShape& shape, Rng& rng) {
    return seaLoop(
        shape, rng,
        {.waves = {.periodSeconds = 4.5,
                   .gapSpreadDb = 3.5,
                   .setDepthDb = 4.0,
                   .heightSpread = 0.6,
                   .riseSeconds = {0.8, 1.4},
                   .crashSeconds = {0.3, 0.6},
                   .runUpSeconds = {0.5, 1.0},
                   .washSeconds = {0.6, 1.0},
                   .roarShare = 0.6,
                   .washShare = 0.8,
                   .backwashShare = 0.25,
                   .backwashDelay = {1.5, 2.2},
                   .lullShare = 0.72,
                   .fartherPerSecond = 0.25,
                   .lullFoam = 0.15},
         .fizz =
             {.perSecond = 200.0, .lowHz = 2500.0, .highHz = 8000.0, .spreadDb = 5.0, .gain = 4.0},
         .levelsDb = {-2.0, 1.0, 0.0, -4.5, -13.0}});
}

Stereo makeOceanSurf(const LoopShape& shape, Rng& rng) {
    return seaLoop(
        shape, rng,
        {.waves = {.periodSeconds = 9.5,
                   .gapSpreadDb = 3.0,
                   .setDepthDb = 6.0,
                   .heightSpread = 0.8,
                   .riseSeconds = {2.0, 3.5},
                   .crashSeconds = {0.9, 1.5},
                   .runUpSeconds = {2.0, 3.2},
                   .washSeconds = {1.2, 1.8},
                   .roarShare = 0.6,
                   .washShare = 0.8,
                   .backwashShare = 0.1,
                   .backwashDelay = {3.0, 4.0},
                   .lullShare = 0.75,
                   .fartherPerSecond = 0.12,
                   .lullFoam = 0.15},
         .fizz =
             {.perSecond = 200.0, .lowHz = 2500.0, .highHz = 8000.0, .spreadDb = 5.0, .gain = 4.0},
         .levelsDb = {1.5, 1.5, 0.0, -5.0, -14.0}});
}

Stereo makeOceanShore(const LoopShape& shape, Rng& rng) {
    return seaLoop(
        shape, rng,
        {.waves = {.periodSeconds = 8.0,
                   .gapSpreadDb = 3.0,
                   .setDepthDb = 4.0,
                   .heightSpread = 0.8,
                   .riseSeconds = {1.2, 2.2},
                   .crashSeconds = {0.5, 0.8},
                   .runUpSeconds = {1.5, 2.5},
                   .washSeconds = {0.8, 1.2},
                   .roarShare = 0.6,
                   .washShare = 0.8,
                   .backwashShare = 0.5,
                   .backwashDelay = {2.2, 3.2},
                   .lullShare = 0.82,
                   .fartherPerSecond = 0.15,
                   .lullFoam = 0.15},
         .fizz =
             {.perSecond = 200.0, .lowHz = 2500.0, .highHz = 8000.0, .spreadDb = 5.0, .gain = 4.0},
         .levelsDb = {-1.0, 0.5, 0.0, -4.5, -13.0}});
}

} // namespace velkin::assetgen
