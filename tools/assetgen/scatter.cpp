#include "scatter.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

double gaussian(Rng& rng) {
    const double u = 1.0 - rng.uniform(); // (0, 1], safe for the logarithm
    const double v = rng.uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}

double logNormalGain(Rng& rng, double medianGain, double sigmaDb) {
    return medianGain * std::pow(10.0, sigmaDb * gaussian(rng) / 20.0);
}

namespace {

std::vector<double> wrapped(std::vector<double> times, double seconds) {
    for (double& t : times) {
        t = std::fmod(t, seconds);
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

std::vector<double> poissonTimes(Rng& rng, double seconds, double rate) {
    std::vector<double> times;
    for (double t = rng.exponential(rate); t < seconds; t += rng.exponential(rate)) {
        times.push_back(t);
    }
    return times;
}

std::vector<double> clusteredTimes(Rng& rng, double seconds, double clustersPerSecond,
                                   double meanExtra, double gapSeconds) {
    std::vector<double> times;
    const double more = meanExtra / (1.0 + meanExtra); // geometric: chance of one more
    for (double start : poissonTimes(rng, seconds, clustersPerSecond)) {
        double t = start;
        times.push_back(t);
        while (rng.uniform() < more) {
            t += rng.exponential(1.0 / gapSeconds);
            times.push_back(t);
        }
    }
    return wrapped(std::move(times), seconds);
}

namespace {

// Marsaglia and Tsang's method; for shape < 1 the usual boost by a uniform power.
double gammaDeviate(Rng& rng, double shape) {
    if (shape < 1.0) {
        return gammaDeviate(rng, shape + 1.0) * std::pow(1.0 - rng.uniform(), 1.0 / shape);
    }
    const double d = shape - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        double x = 0.0, v = 0.0;
        do {
            x = gaussian(rng);
            v = 1.0 + c * x;
        } while (v <= 0.0);
        v = v * v * v;
        const double u = 1.0 - rng.uniform();
        if (std::log(u) < 0.5 * x * x + d - d * v + d * std::log(v)) {
            return d * v;
        }
    }
}

} // namespace

std::vector<double> gammaTimes(Rng& rng, double seconds, double meanGap, double shape) {
    std::vector<double> times;
    const double scale = meanGap / shape;
    const double offset = rng.uniform(0.0, meanGap);
    // The last gap must also come from the distribution, or the seam would hold an odd one;
    // draw until the sum passes the loop and stretch all gaps slightly so it closes exactly.
    std::vector<double> gaps;
    double total = 0.0;
    while (total < seconds) {
        gaps.push_back(gammaDeviate(rng, shape) * scale);
        total += gaps.back();
    }
    if (gaps.size() > 1 && total - seconds > 0.5 * gaps.back()) {
        total -= gaps.back();
        gaps.pop_back();
    }
    double t = offset;
    for (double g : gaps) {
        times.push_back(t);
        t += g * seconds / total;
    }
    return wrapped(std::move(times), seconds);
}

Mono wanderingLevel(const LoopShape& shape, Rng& rng, const std::vector<Wander>& scales) {
    std::vector<PeriodicCurve> curves;
    for (const auto& s : scales) {
        curves.emplace_back(rng, pointsEvery(shape, s.seconds), shape.frames, 1.0 - s.depth, 1.0);
    }
    return envelopeOf(shape.frames, [&](std::size_t i) {
        double level = 1.0;
        for (const auto& c : curves) {
            level *= std::clamp(c(i), 0.0, 1.0);
        }
        return level;
    });
}

Mono flutter(const LoopShape& shape, Rng& rng, double hz, double floor) {
    Mono n = whiteNoise(rng, shape.frames);
    filterLoop(n, shape.sampleRate, FilterMode::Lowpass, hz, 0.7);
    filterLoop(n, shape.sampleRate, FilterMode::Lowpass, hz, 0.7);
    withRms(n, 1.0);
    for (auto& s : n) {
        s = static_cast<float>(floor + (1.0 - floor) * std::min(2.5, 1.25 * std::fabs(s)));
    }
    return n;
}

} // namespace velkin::assetgen
