/*
 * Random event times and level curves for looped sounds, drawn from the caller's generator, so the
 * order of calls affects the result.
 */
#include "scatter.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

std::vector<double> wrapped(std::vector<double> times, double seconds) {
    for (double& t : times) {
        t = std::fmod(t, seconds);
    }
    // Folding breaks the order: in a 20 s loop, an event at 21.5 s lands at 1.5 s, before its own
    // cluster's start.
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

std::vector<double> clusteredTimes(Rng& rng, double seconds, double clustersPerSecond,
                                   double meanExtra, double gapSeconds) {
    std::vector<double> times;
    // A meanExtra of 3 gives 0.75, and 0.75 / (1 - 0.75) is 3 again.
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

Mono flutter(const LoopShape& shape, Rng& rng, double hz, double floor) {
    Mono n = whiteNoise(rng, shape.frames);
    filterLoop(n, shape.sampleRate, FilterMode::Lowpass, hz, 0.7);
    filterLoop(n, shape.sampleRate, FilterMode::Lowpass, hz, 0.7);
    withRms(n, 1.0);
    for (auto& s : n) {
        // The cap limits rare noise peaks: a floor of 0.4 keeps the level between 0.4 and 0.4 +
        // 0.6 * 2.5 = 1.9.
        s = static_cast<float>(floor + (1.0 - floor) * std::min(2.5, 1.25 * std::fabs(s)));
    }
    return n;
}

} // namespace velkin::assetgen
