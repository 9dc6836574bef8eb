/*
 * Pairs a sound id with a loop length and the function that synthesises it: a caller looks the id
 * up with recipeFor, then calls make with a loop shape and a random generator.
 */
#pragma once

#include "dsp.h"

#include <string_view>

namespace velkin::assetgen {

using MakeSound = Stereo (*)(const LoopShape& shape, Rng& rng);

struct SoundRecipe {
    // Doesn't own its text, so it must view storage that outlives the recipe, such as a string
    // literal.
    std::string_view id;
    double seconds;
    MakeSound make;
};

// The recipe for a catalog sound id, or nullptr when we have none.
const SoundRecipe* recipeFor(std::string_view id);

// These match MakeSound so that their addresses can go in the recipe table; recipeFor finds a
// sound only through its entry there.
Stereo makeWind(const LoopShape& shape, Rng& rng);
Stereo makeWindGust(const LoopShape& shape, Rng& rng);
Stereo makeWindHowl(const LoopShape& shape, Rng& rng);
Stereo makeWindDraft(const LoopShape& shape, Rng& rng);
Stereo makeWindSoft(const LoopShape& shape, Rng& rng);
Stereo makeOcean(const LoopShape& shape, Rng& rng);
Stereo makeOceanCalm(const LoopShape& shape, Rng& rng);
Stereo makeOceanSurf(const LoopShape& shape, Rng& rng);
Stereo makeOceanShore(const LoopShape& shape, Rng& rng);
Stereo makeRain(const LoopShape& shape, Rng& rng);
Stereo makeRainSoft(const LoopShape& shape, Rng& rng);
Stereo makeRainMedium(const LoopShape& shape, Rng& rng);
Stereo makeRainHeavy(const LoopShape& shape, Rng& rng);
Stereo makeThunder(const LoopShape& shape, Rng& rng);
Stereo makeFire(const LoopShape& shape, Rng& rng);
Stereo makeFireSnap(const LoopShape& shape, Rng& rng);
Stereo makeSteam(const LoopShape& shape, Rng& rng);
Stereo makeForest(const LoopShape& shape, Rng& rng);
Stereo makeBirds(const LoopShape& shape, Rng& rng);
Stereo makeBirdsChirp(const LoopShape& shape, Rng& rng);
Stereo makeCaveDrip(const LoopShape& shape, Rng& rng);

} // namespace velkin::assetgen
