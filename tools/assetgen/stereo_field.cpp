#include "stereo_field.h"

#include <algorithm>

namespace velkin::assetgen {

void narrowLows(Stereo& x, double sampleRate, double crossoverHz, double keepSide) {
    Mono side(x.frames());
    for (std::size_t i = 0; i < x.frames(); ++i) {
        side[i] = 0.5f * (x.l[i] - x.r[i]);
    }
    // Forwards and then backwards around the loop: without a phase shift, what is taken away is
    // exactly the difference below the crossover.
    filterLoop(side, sampleRate, FilterMode::Lowpass, crossoverHz, 0.7);
    std::reverse(side.begin(), side.end());
    filterLoop(side, sampleRate, FilterMode::Lowpass, crossoverHz, 0.7);
    std::reverse(side.begin(), side.end());
    const auto remove = static_cast<float>(1.0 - keepSide);
    for (std::size_t i = 0; i < x.frames(); ++i) {
        x.l[i] -= remove * side[i];
        x.r[i] += remove * side[i];
    }
}

} // namespace velkin::assetgen
