#pragma once

#include <cstddef>
#include <vector>

namespace velkin::loopseam {

// One loop's samples, one vector per channel, all of the same length.
using Channels = std::vector<std::vector<float>>;

// What a listener hears change across a boundary, from the moments before it to those after.
struct BoundaryChange {
    double levelDb;   // level of the 10 ms after against the 10 ms before
    double balanceDb; // spectral balance (a brightness) of the 50 ms after against the 50 ms before
    double clickDb;   // unannounced change in the 2 ms after, re the 50 ms before
    double stepDb;    // the largest unannounced change of the first two frames after, re the same
    // Energy in the four frames about the boundary that the loop's own long-term spectrum does
    // not account for. A join of two unrelated moments, however alike their level and colour,
    // spreads energy into the parts of the spectrum the sound leaves nearly empty.
    double unexplainedDb;
};

// A seam is heard when the sound changes across it more than it does across moments inside the
// loop.
struct SeamJudgement {
    BoundaryChange seam;  // across the wrap from the last frame to the first
    BoundaryChange usual; // each measure's 99th percentile over 400 boundaries spread through it

    // True when any measure at the seam exceeds its usual value by more than `marginDb`.
    bool heard(double marginDb = 0.0) const;
};

SeamJudgement judgeSeam(const Channels& loop, double sampleRate);

} // namespace velkin::loopseam
