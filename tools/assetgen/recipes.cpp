#include "recipes.h"

#include <array>

namespace velkin::assetgen {

namespace {

// A voice wanders through its loop so that it never repeats, which dense textures (wind,
// rain, steam, fire) can do in 20-30 s. Sounds of distinct events (strikes, waves, drips,
// phrases) need more of them, so that an event is rarely heard again within two minutes;
// their lengths are what the budgets allow: the seven sounds of a first board decode to
// under 60 MB together, and all the files take under 80 MB.
constexpr std::array<SoundRecipe, 21> recipes{{
    {"wind", 20.0, makeWind},
    {"wind_gust", 20.0, makeWindGust},
    {"wind_howl", 20.0, makeWindHowl},
    {"wind_draft", 20.0, makeWindDraft},
    {"wind_soft", 20.0, makeWindSoft},
    {"ocean", 52.0, makeOcean},
    {"ocean_calm", 60.0, makeOceanCalm},
    {"ocean_surf", 56.0, makeOceanSurf},
    {"ocean_shore", 60.0, makeOceanShore},
    {"rain", 30.0, makeRain},
    {"rain_soft", 30.0, makeRainSoft},
    {"rain_medium", 30.0, makeRainMedium},
    {"rain_heavy", 30.0, makeRainHeavy},
    {"thunder", 80.0, makeThunder},
    {"fire", 30.0, makeFire},
    {"fire_snap", 20.0, makeFireSnap},
    {"steam", 30.0, makeSteam},
    {"forest", 32.0, makeForest},
    {"birds", 56.0, makeBirds},
    {"birds_chirp", 60.0, makeBirdsChirp},
    {"cave_drip", 80.0, makeCaveDrip},
}};

} // namespace

const SoundRecipe* recipeFor(std::string_view id) {
    for (const auto& r : recipes) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

} // namespace velkin::assetgen
