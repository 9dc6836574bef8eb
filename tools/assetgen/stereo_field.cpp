#include "stereo_field.h"

namespace velkin::assetgen {

void narrowLows(Stereo& x, double sampleRate, double crossoverHz, double keepSide) {
    Mono side(x.frames());
    for (std::size_t i = 0; i < x.frames(); ++i) {
        side[i] = 0.5f * (x.l[i] - x.r[i]);
    }
    // Two passes: a steeper slope keeps the stereo width of the highs untouched.
    filterLoop(side, sampleRate, FilterMode::Lowpass, crossoverHz, 0.7);
    filterLoop(side, sampleRate, FilterMode::Lowpass, crossoverHz, 0.7);
    const auto remove = static_cast<float>(1.0 - keepSide);
    for (std::size_t i = 0; i < x.frames(); ++i) {
        x.l[i] -= remove * side[i];
        x.r[i] += remove * side[i];
    }
}

} // namespace velkin::assetgen
