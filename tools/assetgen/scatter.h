#pragma once

#include "textures.h"

#include <vector>

namespace velkin::assetgen {

// Events that come in little groups, as crackles and snaps do: clusters start as a Poisson
// process of `clustersPerSecond`; each holds one event plus a geometric number more (mean
// `meanExtra`), each following the one before after an exponential wait of mean `gapSeconds`.
// Times wrap around the loop and come out in order.
std::vector<double> clusteredTimes(Rng& rng, double seconds, double clustersPerSecond,
                                   double meanExtra, double gapSeconds);

// A quick, irregular flicker (a flame, leaves in a breeze): rectified low-passed noise, so the
// level jumps about at up to `hz` without ever settling into a rhythm, never below `floor`.
Mono flutter(const LoopShape& shape, Rng& rng, double hz, double floor);

} // namespace velkin::assetgen
