#pragma once

#include "dsp.h"

#include <string_view>

namespace velkin::assetgen {

using MakeSound = Stereo (*)(const LoopSpec& spec, Rng& rng);

struct SoundRecipe {
    std::string_view id;
    double seconds;
    MakeSound make;
};

// The recipe for a catalog sound id, or nullptr when we have none.
const SoundRecipe* recipeFor(std::string_view id);

Stereo makeWind(const LoopSpec& spec, Rng& rng);
Stereo makeWindGust(const LoopSpec& spec, Rng& rng);
Stereo makeWindHowl(const LoopSpec& spec, Rng& rng);
Stereo makeWindDraft(const LoopSpec& spec, Rng& rng);
Stereo makeWindSoft(const LoopSpec& spec, Rng& rng);
Stereo makeOcean(const LoopSpec& spec, Rng& rng);
Stereo makeOceanCalm(const LoopSpec& spec, Rng& rng);
Stereo makeOceanSurf(const LoopSpec& spec, Rng& rng);
Stereo makeOceanShore(const LoopSpec& spec, Rng& rng);
Stereo makeRain(const LoopSpec& spec, Rng& rng);
Stereo makeRainSoft(const LoopSpec& spec, Rng& rng);
Stereo makeRainMedium(const LoopSpec& spec, Rng& rng);
Stereo makeRainHeavy(const LoopSpec& spec, Rng& rng);
Stereo makeThunder(const LoopSpec& spec, Rng& rng);
Stereo makeFire(const LoopSpec& spec, Rng& rng);
Stereo makeFireSnap(const LoopSpec& spec, Rng& rng);
Stereo makeSteam(const LoopSpec& spec, Rng& rng);
Stereo makeForest(const LoopSpec& spec, Rng& rng);
Stereo makeBirds(const LoopSpec& spec, Rng& rng);
Stereo makeBirdsChirp(const LoopSpec& spec, Rng& rng);
Stereo makeCaveDrip(const LoopSpec& spec, Rng& rng);

} // namespace velkin::assetgen
