// Breakers one after another. A wave is heard first as a roar that grows for a second or more
// as it approaches and steepens, then breaks: a crash, in sections along its crest, followed by
// the foam's bright hiss dying away over seconds, and on a beach the water drawn back down the
// sand, hissing, while the next wave already builds. Under them the surf further out never
// stops, so the level swells and sinks with the waves instead of standing on a steady bed.
#include "sea_waves.h"

#include "textures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velkin::assetgen {

namespace {

constexpr double controlRate = 200.0;

// Colour of each part of a wave, lowest band first; the bands' long-term levels are set
// afterwards, so these say only how the colour moves through a wave.
constexpr BandWeights roarColour{1.0, 0.95, 0.8, 0.65, 0.5};
constexpr BandWeights crashColour{0.9, 1.0, 1.0, 1.0, 0.95};
constexpr BandWeights washColour{0.6, 0.75, 0.9, 1.0, 1.0};
constexpr BandWeights backwashColour{0.3, 0.45, 0.7, 0.9, 1.0};
constexpr BandWeights lullColour{1.0, 0.9, 0.8, 0.85, 2.5};
// How the water's level moves besides the waves: it surges every second or so, most in the
// roar of the lows, and splashes several times a second, each splash lifting the upper middle
// of the spectrum over an octave or two at once.
struct Wobble {
    double fastest; // seconds
    double slowest;
    BandWeights depth;
};
constexpr Wobble surging{0.25, 2.0, {0.25, 0.2, 0.15, 0.08, 0.0}};
constexpr Wobble splashing{0.06, 0.35, {0.0, 0.05, 0.1, 0.13, 0.08}};

double raisedCosine(double x) {
    return 0.5 - 0.5 * std::cos(M_PI * std::clamp(x, 0.0, 1.0));
}

// One section of a breaking crest: a crash `after` seconds after the wave first breaks.
struct Section {
    double after;
    double gain;
    double attack;
    double tau;
    PanGains pan;
};

// Everything that makes one breaker, drawn once, then read at any time since it broke.
struct Gesture {
    double size;
    double foam; // how much of its fizz reaches the listener
    double rise;
    double riseShape;
    double washTau;
    double foamRise;
    double runUp;
    double backwashAt;
    double backwashRise;
    double backwashFall;
    BandWeights tilt;
    BandWeights lag;
    std::vector<Section> sections;
    PanGains roarPan;
    PanGains washPan;
    PanGains backwashPan;
};

// Further along the shore the highs fade first (air and the spreading of sound take more of
// them), and the fizz of the foam is lost altogether.
constexpr BandWeights distanceDullingDb{0.0, 2.0, 5.0, 9.0, 14.0};

Gesture drawGesture(Rng& rng, const WaveStyle& style, const Breaker& breaker) {
    Gesture g;
    g.size = std::pow(10.0, breaker.sizeDb / 20.0);
    g.foam = std::pow(1.0 - breaker.distance, 2.0);
    // A bigger wave approaches from further out and its foam runs further up the beach.
    const double longer = std::clamp(1.0 + 0.04 * breaker.sizeDb, 0.7, 1.4);
    g.rise = style.riseSeconds.draw(rng) * longer;
    g.riseShape = rng.uniform(1.0, 2.5);
    g.washTau = style.washSeconds.draw(rng) * longer;
    g.foamRise = rng.uniform(0.3, 0.7);
    g.runUp = style.runUpSeconds.draw(rng) * longer;
    g.backwashAt = style.backwashDelay.draw(rng) * longer;
    g.backwashRise = rng.uniform(0.8, 1.4);
    g.backwashFall = rng.uniform(1.2, 2.2) * longer;
    for (std::size_t b = 0; b < seaBands; ++b) {
        const double dulling = std::pow(10.0, -breaker.distance * distanceDullingDb[b] / 20.0);
        g.tilt[b] = dulling * logNormalGain(rng, 1.0, 2.5);
        g.lag[b] = rng.uniform(0.0, 0.08) * static_cast<double>(b); // the highs a little later
    }
    // A plunging breaker crashes hard at once, far over its roar; a spilling one tumbles in
    // more gently. A long crest breaks section by section along the shore ("peels"), each
    // heard a little further on.
    const double plunge = rng.uniform(0.0, 1.0);
    const double crash = 0.3 + 1.5 * plunge;
    const double position = breaker.position;
    const double peel = rng.uniform(-0.3, 0.3);
    g.sections.push_back(
        {0.0, crash, 0.2 + 0.5 * (1.0 - plunge), style.crashSeconds.draw(rng), panGains(position)});
    double after = 0.0;
    for (int more = static_cast<int>(rng.uniform(0.0, 3.99)); more > 0; --more) {
        after += rng.uniform(0.2, 0.9);
        g.sections.push_back({after, crash * rng.uniform(0.25, 0.8), rng.uniform(0.1, 0.4),
                              style.crashSeconds.draw(rng),
                              panGains(std::clamp(position + peel * after, -1.0, 1.0))});
    }
    g.roarPan = panGains(0.9 * position);
    g.washPan = panGains(0.8 * position);
    g.backwashPan = panGains(0.8 * position);
    return g;
}

void addAt(SideCurve& curve, std::size_t point, double value, PanGains pan) {
    const std::size_t i = point % curve.points();
    curve.l[i] += static_cast<float>(value * pan.left);
    curve.r[i] += static_cast<float>(value * pan.right);
}

double crashAt(const Gesture& g, const Section& s, double t) {
    const double a = t - s.after;
    return a > 0.0 ? g.size * s.gain * raisedCosine(a / s.attack) * std::exp(-a / s.tau) : 0.0;
}

// The foam holds up while the broken wave runs up the beach, then dies away.
double washAt(const Gesture& g, double t) {
    if (t <= 0.0) {
        return 0.0;
    }
    const double held = t < g.runUp ? 1.0 : std::exp(-(t - g.runUp) / g.washTau);
    return g.size * raisedCosine(t / g.foamRise) * held;
}

double backwashAt(const Gesture& g, double t) {
    const double b = t - (g.backwashAt - g.backwashRise);
    if (b <= 0.0 || b >= g.backwashRise + g.backwashFall) {
        return 0.0;
    }
    return g.size * (b < g.backwashRise
                         ? raisedCosine(b / g.backwashRise)
                         : 1.0 - raisedCosine((b - g.backwashRise) / g.backwashFall));
}

// The roar, `t` seconds from the break (negative while it builds).
double roarAt(const Gesture& g, double t) {
    if (t < -g.rise) {
        return 0.0;
    }
    return g.size * (t < 0.0 ? std::pow(raisedCosine((t + g.rise) / g.rise), g.riseShape)
                             : std::exp(-t / (0.5 * g.runUp + g.washTau)));
}

void addBreaker(SeaLevels& levels, const WaveStyle& style, const Gesture& g, double breaksAt) {
    const double until = std::max(g.runUp + 6.0 * g.washTau, g.backwashAt + g.backwashFall + 0.5);
    const auto first = static_cast<std::ptrdiff_t>(std::floor((breaksAt - g.rise) * levels.rate));
    const auto count = static_cast<std::ptrdiff_t>(std::ceil((g.rise + until) * levels.rate));
    const auto points = static_cast<std::ptrdiff_t>(levels.foam.size());
    for (std::ptrdiff_t k = 0; k < std::min(count, points); ++k) {
        const std::ptrdiff_t at = first + k;
        const auto point = static_cast<std::size_t>(((at % points) + points) % points);
        const double t0 = static_cast<double>(at) / levels.rate - breaksAt;
        double foam = 0.0;
        for (std::size_t b = 0; b < seaBands; ++b) {
            const double t = t0 - g.lag[b];
            SideCurve& band = levels.bands[b];
            const double tilt = g.tilt[b];
            addAt(band, point, tilt * style.roarShare * roarColour[b] * roarAt(g, t), g.roarPan);
            for (const Section& s : g.sections) {
                addAt(band, point, tilt * crashColour[b] * crashAt(g, s, t), s.pan);
            }
            addAt(band, point, tilt * style.washShare * washColour[b] * washAt(g, t), g.washPan);
            addAt(band, point, tilt * style.backwashShare * backwashColour[b] * backwashAt(g, t),
                  g.backwashPan);
        }
        for (const Section& s : g.sections) {
            foam += crashAt(g, s, t0);
        }
        foam += style.washShare * washAt(g, t0) + style.backwashShare * backwashAt(g, t0);
        levels.foam[point] += static_cast<float>(g.foam * foam);
    }
}

// Between the waves: the surf further out, never still, surging every second or two and
// swelling slowly as sets pass, and the foam left on the water and the sand, still fizzing.
void addLull(SeaLevels& levels, Rng& rng, const WaveStyle& style) {
    const LoopShape control{levels.rate, levels.foam.size()};
    const Mono common = multiScaleLevel(control, rng, {{5.0, 0.3}, {1.2, 0.3}, {0.6, 0.2}});
    for (std::size_t k = 0; k < levels.foam.size(); ++k) {
        levels.foam[k] += static_cast<float>(style.lullFoam * common[k]);
    }
    for (std::size_t b = 0; b < seaBands; ++b) {
        const Mono own = multiScaleLevel(control, rng, {{1.0, 0.15}});
        SideCurve& band = levels.bands[b];
        for (std::size_t k = 0; k < band.points(); ++k) {
            const double v = style.lullShare * lullColour[b] * common[k] * own[k];
            band.l[k] += static_cast<float>(v * M_SQRT1_2);
            band.r[k] += static_cast<float>(v * M_SQRT1_2);
        }
    }
}

// A random curve that moves only between the wobble's fastest and slowest: smooth noise with
// its slower drift taken out (a moving mean around the loop), so that the waves alone make the
// slow swell.
Mono wobbling(const LoopShape& control, Rng& rng, const Wobble& wobble) {
    const Mono x = smoothNoise(control, rng, wobble.fastest);
    const std::size_t n = x.size();
    const auto width = static_cast<std::size_t>(std::max(3.0, wobble.slowest * control.sampleRate));
    Mono out(n);
    double sum = 0.0;
    for (std::size_t k = 0; k < width; ++k) {
        sum += x[(n - width / 2 + k) % n];
    }
    double power = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        out[k] = static_cast<float>(x[k] - sum / static_cast<double>(width));
        power += double(out[k]) * out[k];
        sum += x[(k + width - width / 2) % n] - x[(k + n - width / 2) % n];
    }
    const double sd = std::sqrt(power / static_cast<double>(n));
    for (float& v : out) {
        v = static_cast<float>(0.4 * v / std::max(sd, 1e-9));
    }
    return out;
}

// Each band moves partly with the others and partly on its own.
void addWobble(SeaLevels& levels, Rng& rng, const Wobble& wobble) {
    const LoopShape control{levels.rate, levels.foam.size()};
    const Mono shared = wobbling(control, rng, wobble);
    for (std::size_t b = 0; b < seaBands; ++b) {
        const Mono own = wobbling(control, rng, wobble);
        SideCurve& band = levels.bands[b];
        for (std::size_t k = 0; k < band.points(); ++k) {
            const double lift =
                std::max(0.2, 1.0 + wobble.depth[b] * 2.0 * (0.5 * shared[k] + 0.85 * own[k]));
            band.l[k] = static_cast<float>(band.l[k] * lift);
            band.r[k] = static_cast<float>(band.r[k] * lift);
        }
    }
}

std::vector<double> gapsAround(Rng& rng, std::size_t count, const WaveStyle& style,
                               double seconds) {
    std::vector<double> gaps(count);
    for (double& g : gaps) {
        g = std::clamp(logNormalGain(rng, 1.0, style.gapSpreadDb), 0.6, 1.7);
    }
    const double scale = seconds / std::accumulate(gaps.begin(), gaps.end(), 0.0);
    for (double& g : gaps) {
        g *= scale;
    }
    return gaps;
}

// Places along the shore, each wave away from the one before.
std::vector<double> positionsAlong(Rng& rng, std::size_t count) {
    std::vector<double> positions;
    double last = rng.uniform(-0.6, 0.6);
    for (std::size_t w = 0; w < count; ++w) {
        double next = rng.uniform(-0.8, 0.8);
        if (std::fabs(next - last) < 0.35) {
            next = last > 0.0 ? next - 0.5 : next + 0.5;
        }
        positions.push_back(std::clamp(next, -0.85, 0.85));
        last = positions.back();
    }
    return positions;
}

// A wave's height at random, in dB about the median height: heights in a sea are spread as a
// Rayleigh distribution (a tenth of the waves under 0.4 of the median, a tenth over 1.8 times
// it); the biggest break early, on the bar, and the smallest hardly break at all, so the shore
// hears fewer extremes. The sound of a breaker grows with its height.
double heightDb(Rng& rng) {
    const double rayleigh = std::sqrt(-2.0 * std::log(1.0 - 0.999 * rng.uniform()));
    return std::clamp(20.0 * std::log10(rayleigh / std::sqrt(2.0 * std::log(2.0))), -9.0, 5.0);
}

// Sizes in dB about the median wave: sets of bigger waves come and go (a smooth random curve
// over the waves that wraps with the loop), each wave with its own chance on top.
std::vector<double> sizesInSets(Rng& rng, std::size_t count, const WaveStyle& style) {
    const PeriodicCurve sets(rng, std::max<std::size_t>(2, count / 4), count, -1.0, 1.0);
    std::vector<double> sizes(count);
    for (std::size_t w = 0; w < count; ++w) {
        sizes[w] = 0.5 * style.setDepthDb * std::clamp(sets(w), -1.0, 1.0) +
                   style.heightSpread * heightDb(rng);
    }
    std::vector<double> sorted = sizes;
    std::nth_element(sorted.begin(), sorted.begin() + count / 2, sorted.end());
    const double median = sorted[count / 2];
    for (double& s : sizes) {
        s -= median;
    }
    return sizes;
}

// Breakers further along the shore, at random: fainter, duller, and on no one's clock.
std::vector<Breaker> fartherBreakers(const LoopShape& shape, Rng& rng, const WaveStyle& style) {
    std::vector<Breaker> out;
    for (double t : poissonTimes(rng, shape.seconds(), style.fartherPerSecond)) {
        out.push_back({t, rng.uniform(-0.9, 0.9), rng.uniform(-16.0, -7.0), rng.uniform(0.4, 1.0)});
    }
    return out;
}

} // namespace

std::vector<Breaker> breakersAround(const LoopShape& shape, Rng& rng, const WaveStyle& style) {
    const auto count =
        static_cast<std::size_t>(std::max(3.0, std::round(shape.seconds() / style.periodSeconds)));
    const std::vector<double> gaps = gapsAround(rng, count, style, shape.seconds());
    const std::vector<double> positions = positionsAlong(rng, count);
    const std::vector<double> sizes = sizesInSets(rng, count, style);
    std::vector<Breaker> out;
    double t = rng.uniform(0.0, shape.seconds());
    for (std::size_t w = 0; w < count; ++w) {
        out.push_back({std::fmod(t, shape.seconds()), positions[w], sizes[w], 0.0});
        t += gaps[w];
    }
    for (const Breaker& b : fartherBreakers(shape, rng, style)) {
        out.push_back(b);
    }
    return out;
}

SeaLevels seaLevels(const LoopShape& shape, Rng& rng, const WaveStyle& style,
                    const std::vector<Breaker>& breakers) {
    const auto points = static_cast<std::size_t>(std::llround(shape.seconds() * controlRate));
    SeaLevels levels{static_cast<double>(points) / shape.seconds(),
                     std::vector<SideCurve>(seaBands, SideCurve(points)), Mono(points, 0.0f)};
    for (const Breaker& breaker : breakers) {
        const Gesture g = drawGesture(rng, style, breaker);
        addBreaker(levels, style, g, breaker.breaksAt);
    }
    addLull(levels, rng, style);
    addWobble(levels, rng, surging);
    addWobble(levels, rng, splashing);
    return levels;
}

double curveAt(const Mono& curve, double rate, double sampleRate, std::size_t frame) {
    const double pos = static_cast<double>(frame) * rate / sampleRate;
    const auto k = static_cast<std::size_t>(pos);
    const double f = pos - static_cast<double>(k);
    const std::size_t n = curve.size();
    return (1.0 - f) * curve[k % n] + f * curve[(k + 1) % n];
}

} // namespace velkin::assetgen
