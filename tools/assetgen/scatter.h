#pragma once

#include "dsp.h"

#include <vector>

namespace velkin::assetgen {

// Standard normal deviate (Box-Muller on our own generator, so it is the same on every machine).
double gaussian(Rng& rng);

// A level whose decibel value is normally distributed around `medianGain`: how loud natural
// events of one kind are (a few loud, most quiet).
double logNormalGain(Rng& rng, double medianGain, double sigmaDb);

// Times of a Poisson process of `rate` events per second around a loop of `seconds`, in order.
std::vector<double> poissonTimes(Rng& rng, double seconds, double rate);

// Events that come in little groups, as crackles and snaps do: clusters start as a Poisson
// process of `clustersPerSecond`; each holds one event plus a geometric number more (mean
// `meanExtra`), each following the one before after an exponential wait of mean `gapSeconds`.
// Times wrap around the loop and come out in order.
std::vector<double> clusteredTimes(Rng& rng, double seconds, double clustersPerSecond,
                                   double meanExtra, double gapSeconds);

// A slowly wandering level that is the product of smooth random curves on several time scales,
// so no single period shows in it. Each scale is {seconds between changes, depth 0..1}.
struct Wander {
    double seconds;
    double depth;
};
Mono wanderingLevel(const LoopShape& shape, Rng& rng, const std::vector<Wander>& scales);

// A quick, irregular flicker (a flame, leaves in a breeze): rectified low-passed noise, so the
// level jumps about at up to `hz` without ever settling into a rhythm, never below `floor`.
Mono flutter(const LoopShape& shape, Rng& rng, double hz, double floor);

} // namespace velkin::assetgen
