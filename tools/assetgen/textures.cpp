#include "textures.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

std::vector<double> timesWithGaps(Rng& rng, double loopSeconds, const auto& gap) {
    std::vector<double> times;
    // Start somewhere inside the process, not at an event, so the loop's start is no moment
    // of its own.
    for (double t = rng.uniform(0.0, gap()); t < loopSeconds; t += gap()) {
        times.push_back(t);
    }
    return times;
}

} // namespace

double gammaUnit(Rng& rng, int shape) {
    double sum = 0.0;
    for (int k = 0; k < shape; ++k) {
        sum += rng.exponential(1.0);
    }
    return sum / shape;
}

double logNormalGain(Rng& rng, double median, double sigmaDb) {
    // Sum of uniforms, near enough Gaussian, with the platform's own distributions avoided.
    double z = -6.0;
    for (int k = 0; k < 12; ++k) {
        z += rng.uniform();
    }
    return median * std::pow(10.0, z * sigmaDb / 20.0);
}

std::vector<double> poissonTimes(Rng& rng, double loopSeconds, double perSecond) {
    return timesWithGaps(rng, loopSeconds, [&] { return rng.exponential(perSecond); });
}

std::vector<double> gammaTimes(Rng& rng, double loopSeconds, double meanGap, int shape) {
    return timesWithGaps(rng, loopSeconds, [&] { return meanGap * gammaUnit(rng, shape); });
}

void narrowBass(Stereo& x, double sampleRate, double crossoverHz, double amount) {
    Mono side(x.frames());
    for (std::size_t i = 0; i < x.frames(); ++i) {
        side[i] = 0.5f * (x.l[i] - x.r[i]);
    }
    // Forwards and then backwards around the loop: no phase shift, so what is taken away
    // cancels the difference instead of smearing it.
    filterLoop(side, sampleRate, FilterMode::Lowpass, crossoverHz, 0.6);
    std::reverse(side.begin(), side.end());
    filterLoop(side, sampleRate, FilterMode::Lowpass, crossoverHz, 0.6);
    std::reverse(side.begin(), side.end());
    for (std::size_t i = 0; i < x.frames(); ++i) {
        x.l[i] -= static_cast<float>(amount * side[i]);
        x.r[i] += static_cast<float>(amount * side[i]);
    }
}

Mono smoothNoise(const LoopShape& shape, Rng& rng, double seconds) {
    // Made at a control rate, then interpolated: white noise through a zero-phase pair of
    // one-pole low-passes run around the loop, so it has no grid of control points that
    // would tick like a clock.
    constexpr double controlRate = 100.0;
    const auto count = std::max<std::size_t>(8, std::llround(shape.seconds() * controlRate));
    std::vector<double> v(count);
    for (auto& x : v) {
        x = rng.bipolar();
    }
    const double a = std::exp(-1.0 / (0.5 * seconds * controlRate));
    for (int pass = 0; pass < 4; ++pass) {
        double y = 0.0;
        for (int round = 0; round < 2; ++round) {
            for (auto& x : v) {
                y = a * y + (1.0 - a) * x;
                if (round == 1) {
                    x = y;
                }
            }
        }
        std::reverse(v.begin(), v.end());
    }
    double sd = 0.0;
    for (double x : v) {
        sd += x * x;
    }
    sd = std::sqrt(sd / static_cast<double>(count));
    Mono out(shape.frames);
    const double perFrame = static_cast<double>(count) / static_cast<double>(shape.frames);
    for (std::size_t i = 0; i < shape.frames; ++i) {
        const double pos = static_cast<double>(i) * perFrame;
        const auto k = static_cast<std::size_t>(pos);
        const double t = pos - static_cast<double>(k);
        const double x = (1.0 - t) * v[k % count] + t * v[(k + 1) % count];
        out[i] = static_cast<float>(std::clamp(x / (2.5 * sd), -1.0, 1.0));
    }
    return out;
}

Mono multiScaleLevel(const LoopShape& shape, Rng& rng, const std::vector<Scale>& scales) {
    Mono level(shape.frames, 1.0f);
    for (const Scale& s : scales) {
        const Mono curve = smoothNoise(shape, rng, s.seconds);
        for (std::size_t i = 0; i < shape.frames; ++i) {
            level[i] = static_cast<float>(level[i] * (1.0 + s.depth * curve[i]));
        }
    }
    for (auto& v : level) {
        v = std::max(v, 0.0f);
    }
    return level;
}

Mono multiScaleLevelDb(const LoopShape& shape, Rng& rng, const std::vector<ScaleDb>& scales) {
    std::vector<Mono> curves;
    curves.reserve(scales.size());
    for (const ScaleDb& s : scales) {
        curves.push_back(smoothNoise(shape, rng, s.seconds));
    }
    return envelopeOf(shape.frames, [&](std::size_t i) {
        double db = 0.0;
        for (std::size_t k = 0; k < scales.size(); ++k) {
            db += scales[k].db * curves[k][i];
        }
        return std::pow(10.0, db / 20.0);
    });
}

} // namespace velkin::assetgen
