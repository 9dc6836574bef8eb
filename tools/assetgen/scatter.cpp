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
