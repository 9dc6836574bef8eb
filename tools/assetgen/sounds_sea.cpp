// The sea: a few waves per loop, at uneven spacing and of uneven size, each heard where it
// breaks. A wave is a roar that grows for a second or two as it steepens, a broadband crash,
// then a long wash of bright, bubbly foam that dies away over several seconds (on a beach, the
// backwash hissing back down the sand a little later). Between waves only the low rumble of
// surf further out remains, well below the crashes. The colour follows the wave: darker in the
// lull and the roar, broadband in the crash, brighter and thinner in the wash.
#include "recipes.h"
#include "textures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velkin::assetgen {

namespace {

struct Range {
    double lo;
    double hi;
    double draw(Rng& rng) const { return rng.uniform(lo, hi); }
};

struct SeaStyle {
    int waves;            // per loop: a loop of sea holds only a few, so their spacing is set
    Range gapShare;       // the shortest and longest gap, as shares of an even spacing
    double sizeRangeDb;   // from the smallest wave to the biggest
    Range riseSeconds;    // the roar growing as the wave steepens
    Range crashSeconds;   // time constant of the crash itself
    Range washSeconds;    // time constant of the foam dying away
    double roarShare;     // the roar at its height, relative to the crash
    double foamShare;     // the wash's bubbly hiss relative to the crash
    double backwashShare; // the later hiss of water running back down a beach
    double bodyHz;        // how far up the crash body reaches
    double bedLevel;      // the distant surf in the lulls, relative to a median crash
    double bedHz;         // how dark that distant surf is
};

constexpr int bands = 3;

// Envelopes per side, so that every wave keeps its own place; the body in three bands, so that
// each wave has its own colour and its lows, middle and highs do not rise in lockstep.
struct SeaEnvelopes {
    std::vector<Stereo> body;
    Stereo foam;
    Stereo backwash;
};

void addAt(Stereo& env, std::size_t frame, double value, PanGains pan) {
    const std::size_t i = frame % env.frames();
    env.l[i] += static_cast<float>(value * pan.left);
    env.r[i] += static_cast<float>(value * pan.right);
}

double raisedCosine(double x) {
    return 0.5 - 0.5 * std::cos(M_PI * std::clamp(x, 0.0, 1.0));
}

// One section of a breaking wave: a crash that starts `onset` seconds after it began to rise,
// hard for a plunging breaker, softer and slower for a spilling one.
struct Crash {
    double onset;
    double gain;
    double attack;
    double tau;
    PanGains pan;
};

// Where a wave breaks: when (seconds into the loop), where in the field (-1..1) and how big (dB
// around a median wave).
struct WavePlace {
    double start;
    double position;
    double sizeDb;
};

void addWave(SeaEnvelopes& env, const LoopShape& shape, Rng& rng, const SeaStyle& style,
             const WavePlace& where) {
    const double size = std::pow(10.0, where.sizeDb / 20.0);
    const double position = where.position;
    const double plunge = rng.uniform(0.2, 1.0);
    const double rise = style.riseSeconds.draw(rng);
    const double washTau = style.washSeconds.draw(rng);
    double tilt[bands];
    double lag[bands];
    for (int b = 0; b < bands; ++b) {
        tilt[b] = logNormalGain(rng, 1.0, 3.0);
        lag[b] = rng.uniform(0.0, 0.2) * b; // the lows of the wave arrive first
    }
    std::vector<Crash> crashes{
        {rise, 1.0, 0.1 + 0.6 * (1.0 - plunge), style.crashSeconds.draw(rng), panGains(position)}};
    // Long waves break along their length, in sections heard a little apart.
    for (int more = static_cast<int>(rng.uniform(0.0, 2.99)); more > 0; --more) {
        crashes.push_back({rise + rng.uniform(0.3, 1.6), rng.uniform(0.3, 0.7),
                           rng.uniform(0.1, 0.4), style.crashSeconds.draw(rng),
                           panGains(position + rng.uniform(-0.35, 0.35))});
    }
    // A spilling breaker foams before it crashes.
    const double foamAt =
        rise - (1.0 - plunge) * rng.uniform(0.3, 0.9) * rise + plunge * rng.uniform(0.0, 0.5);
    const double foamRise = rng.uniform(0.3, 0.8);
    const double foam = style.foamShare * rng.uniform(0.7, 1.3);
    const double backwashAt = rise + rng.uniform(1.8, 3.2);
    const double backwashRise = rng.uniform(0.8, 1.5);
    const double backwashFall = rng.uniform(1.5, 3.0);
    const double backwash = style.backwashShare * rng.uniform(0.7, 1.3);
    // The foam spreads along the shore from where the wave broke.
    const PanGains crashPan = panGains(position);
    const PanGains washPan = panGains(0.6 * position);
    const std::size_t first = shape.at(where.start);
    const std::size_t frames =
        std::min(shape.frames, shape.length(rise + std::max(6.0 * washTau, 7.0)));
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / shape.sampleRate;
        for (int b = 0; b < bands; ++b) {
            const double tb = t - lag[b];
            const double after = tb - rise;
            const double roar =
                style.roarShare * (after < 0.0 ? std::pow(raisedCosine(tb / rise), 1.5)
                                               : std::exp(-after / (0.8 * washTau)));
            addAt(env.body[b], first + k, size * tilt[b] * roar, crashPan);
            for (const Crash& c : crashes) {
                const double a = tb - c.onset;
                if (a > 0.0) {
                    addAt(env.body[b], first + k,
                          size * tilt[b] * c.gain * raisedCosine(a / c.attack) *
                              std::exp(-a / c.tau),
                          c.pan);
                }
            }
        }
        const double f = t - foamAt;
        if (f >= 0.0) {
            const double wash = raisedCosine(f / foamRise) * std::exp(-f / washTau);
            addAt(env.foam, first + k, size * foam * wash, washPan);
        }
        const double b = t - backwashAt;
        if (b >= 0.0 && b < backwashRise + backwashFall) {
            const double hump = b < backwashRise
                                    ? raisedCosine(b / backwashRise)
                                    : 1.0 - raisedCosine((b - backwashRise) / backwashFall);
            addAt(env.backwash, first + k, size * backwash * hump, washPan);
        }
    }
}

// `count` values from `range.lo` to `range.hi`, evenly apart but each jittered by `jitter`, in
// random order: always uneven, never bunched at one end.
std::vector<double> unevenValues(Rng& rng, std::size_t count, Range range, double jitter) {
    std::vector<double> values(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double along =
            count > 1 ? static_cast<double>(k) / static_cast<double>(count - 1) : 0.5;
        values[k] = range.lo + (range.hi - range.lo) * along + rng.uniform(-jitter, jitter);
    }
    for (std::size_t k = count; k > 1; --k) {
        std::swap(values[k - 1], values[static_cast<std::size_t>(rng.uniform(0.0, double(k)))]);
    }
    return values;
}

// Start times of exactly `style.waves` waves around the loop: uneven gaps that together fill the
// loop, so the gap across the loop's end is as much a gap between waves as any other.
std::vector<double> waveTimes(const LoopShape& shape, Rng& rng, const SeaStyle& style) {
    const std::vector<double> gaps =
        unevenValues(rng, static_cast<std::size_t>(style.waves), style.gapShare, 0.08);
    const double scaleToLoop = shape.seconds() / std::accumulate(gaps.begin(), gaps.end(), 0.0);
    std::vector<double> times;
    double t = rng.uniform(0.0, shape.seconds());
    for (double g : gaps) {
        times.push_back(std::fmod(t, shape.seconds()));
        t += g * scaleToLoop;
    }
    return times;
}

// Places across the field, each wave away from the one before, as breakers along a shore.
std::vector<double> wavePositions(Rng& rng, std::size_t count) {
    std::vector<double> positions;
    double last = rng.uniform(-0.6, 0.6);
    for (std::size_t w = 0; w < count; ++w) {
        double next = rng.uniform(-0.7, 0.7);
        if (std::fabs(next - last) < 0.35) {
            next = last > 0.0 ? next - 0.5 : next + 0.5;
        }
        positions.push_back(std::clamp(next, -0.75, 0.75));
        last = positions.back();
    }
    return positions;
}

void multiplySides(Stereo& x, const Stereo& env) {
    multiply(x.l, env.l);
    multiply(x.r, env.r);
}

// Churning water: pink noise up to `topHz` in three bands, each splashing with its own fast
// flutter, so the parts of the spectrum do not move in lockstep.
std::vector<Stereo> waterBands(const LoopShape& shape, Rng& rng, double topHz,
                               double privateShare) {
    std::vector<Stereo> out;
    const double edges[] = {30.0, 400.0, 1800.0, topHz};
    for (int b = 0; b < bands; ++b) {
        Stereo band = noisePair(rng, shape.frames, pinkNoise, privateShare);
        filterLoop(band, shape.sampleRate, FilterMode::Highpass, edges[b], 0.7);
        filterLoop(band, shape.sampleRate, FilterMode::Lowpass, edges[b + 1], 0.7);
        multiply(band, multiScaleLevel(shape, rng, {{0.3, 0.6}, {0.09, 0.5}, {0.05, 0.4}}));
        out.push_back(std::move(band));
    }
    // Each band at the level it has in pink noise over the whole range.
    double total = 0.0;
    for (const Stereo& band : out) {
        for (std::size_t i = 0; i < band.frames(); ++i) {
            total += 0.5 * (band.l[i] * band.l[i] + band.r[i] * band.r[i]);
        }
    }
    const double gain = 1.0 / std::sqrt(std::max(total / static_cast<double>(shape.frames), 1e-30));
    for (Stereo& band : out) {
        scale(band, gain);
    }
    return out;
}

Stereo waterNoise(const LoopShape& shape, Rng& rng, double topHz, double privateShare) {
    Stereo x(shape.frames);
    for (const Stereo& band : waterBands(shape, rng, topHz, privateShare)) {
        addScaled(x, band, 1.0);
    }
    return withRms(x, 1.0);
}

// Foam: bright hiss from `lowHz` up, broken up by fast random flutter, the bubbles bursting.
Stereo bubblyHiss(const LoopShape& shape, Rng& rng, double lowHz) {
    Stereo x = noisePair(rng, shape.frames, whiteNoise, 0.8);
    filterLoop(x, shape.sampleRate, FilterMode::Highpass, lowHz, 0.7);
    filterLoop(x, shape.sampleRate, FilterMode::Lowpass, 11000.0, 0.7);
    const PeriodicCurve fizz(rng, pointsEvery(shape, 0.015), shape.frames, 0.0, 1.0);
    multiply(withRms(x, 1.0), envelopeOf(shape.frames, [&](std::size_t i) {
                 const double f = std::clamp(fizz(i), 0.0, 1.0);
                 return 0.3 + 0.7 * f * f;
             }));
    return withRms(x, 1.0);
}

// Surf further out: a low rumble that never stops, with a little of its distant hiss.
Stereo distantSurf(const LoopShape& shape, Rng& rng, const SeaStyle& style) {
    Stereo bed = lowRumble(shape, rng, 350.0, 0.5);
    scale(bed, 0.7);
    addScaled(bed, waterNoise(shape, rng, style.bedHz, 0.6), 0.8);
    addScaled(bed, bubblyHiss(shape, rng, 2000.0), 0.4);
    multiply(bed, multiScaleLevel(shape, rng, {{4.0, 0.25}, {1.2, 0.12}}));
    return withRms(bed, 1.0);
}

Stereo seaLoop(const LoopShape& shape, Rng& rng, const SeaStyle& style) {
    SeaEnvelopes env{std::vector<Stereo>(bands, Stereo(shape.frames)), Stereo(shape.frames),
                     Stereo(shape.frames)};
    const std::vector<double> times = waveTimes(shape, rng, style);
    const std::vector<double> positions = wavePositions(rng, times.size());
    const double half = 0.5 * style.sizeRangeDb;
    const std::vector<double> sizes = unevenValues(rng, times.size(), {-half, half}, 0.1 * half);
    for (std::size_t w = 0; w < times.size(); ++w) {
        addWave(env, shape, rng, style, {times[w], positions[w], sizes[w]});
    }
    Stereo out(shape.frames);
    std::vector<Stereo> body = waterBands(shape, rng, style.bodyHz, 0.6);
    for (int b = 0; b < bands; ++b) {
        multiplySides(body[b], env.body[b]);
        addScaled(out, body[b], 1.0);
    }
    Stereo foam = bubblyHiss(shape, rng, 900.0);
    multiplySides(foam, env.foam);
    addScaled(out, foam, 1.0);
    if (style.backwashShare > 0.0) {
        Stereo backwash = bubblyHiss(shape, rng, 2500.0);
        multiplySides(backwash, env.backwash);
        addScaled(out, backwash, 1.0);
    }
    addScaled(out, distantSurf(shape, rng, style), style.bedLevel);
    narrowBass(out, shape.sampleRate, 600.0, 0.85);
    return out;
}

} // namespace

Stereo makeOcean(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {.waves = 3,
                    .gapShare = {0.8, 1.25},
                    .sizeRangeDb = 6.0,
                    .riseSeconds = {1.0, 2.0},
                    .crashSeconds = {0.5, 0.9},
                    .washSeconds = {1.6, 2.6},
                    .roarShare = 0.45,
                    .foamShare = 0.6,
                    .backwashShare = 0.15,
                    .bodyHz = 6000.0,
                    .bedLevel = 0.25,
                    .bedHz = 3000.0});
}

Stereo makeOceanCalm(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {.waves = 4,
                    .gapShare = {0.7, 1.3},
                    .sizeRangeDb = 5.0,
                    .riseSeconds = {0.8, 1.4},
                    .crashSeconds = {0.3, 0.6},
                    .washSeconds = {0.9, 1.6},
                    .roarShare = 0.5,
                    .foamShare = 0.7,
                    .backwashShare = 0.1,
                    .bodyHz = 4500.0,
                    .bedLevel = 0.33,
                    .bedHz = 2500.0});
}

Stereo makeOceanSurf(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {.waves = 3,
                    .gapShare = {0.8, 1.25},
                    .sizeRangeDb = 8.0,
                    .riseSeconds = {1.2, 2.2},
                    .crashSeconds = {0.7, 1.1},
                    .washSeconds = {1.8, 3.0},
                    .roarShare = 0.45,
                    .foamShare = 0.55,
                    .backwashShare = 0.1,
                    .bodyHz = 8000.0,
                    .bedLevel = 0.2,
                    .bedHz = 3000.0});
}

Stereo makeOceanShore(const LoopShape& shape, Rng& rng) {
    return seaLoop(shape, rng,
                   {.waves = 3,
                    .gapShare = {0.8, 1.25},
                    .sizeRangeDb = 8.0,
                    .riseSeconds = {0.9, 1.6},
                    .crashSeconds = {0.4, 0.7},
                    .washSeconds = {1.0, 1.6},
                    .roarShare = 0.4,
                    .foamShare = 0.5,
                    .backwashShare = 0.45,
                    .bodyHz = 6000.0,
                    .bedLevel = 0.27,
                    .bedHz = 3000.0});
}

} // namespace velkin::assetgen
