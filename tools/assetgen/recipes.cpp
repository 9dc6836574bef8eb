#include "recipes.h"

#include <array>

namespace velkin::assetgen {

namespace {

// Lengths keep the uncompressed WAV loops near the lower bound and let the lossy ones run
// longer, where a few extra seconds cost little and make the repeat harder to notice.
constexpr std::array<SoundRecipe, 21> recipes{{
    {"wind", 20.0, makeWind},
    {"wind_gust", 20.0, makeWindGust},
    {"wind_howl", 20.0, makeWindHowl},
    {"wind_draft", 20.0, makeWindDraft},
    {"wind_soft", 20.0, makeWindSoft},
    {"ocean", 24.0, makeOcean},
    {"ocean_calm", 20.0, makeOceanCalm},
    {"ocean_surf", 20.0, makeOceanSurf},
    {"ocean_shore", 20.0, makeOceanShore},
    {"rain", 30.0, makeRain},
    {"rain_soft", 30.0, makeRainSoft},
    {"rain_medium", 30.0, makeRainMedium},
    {"rain_heavy", 30.0, makeRainHeavy},
    {"thunder", 40.0, makeThunder},
    {"fire", 30.0, makeFire},
    {"fire_snap", 20.0, makeFireSnap},
    {"steam", 30.0, makeSteam},
    {"forest", 32.0, makeForest},
    {"birds", 32.0, makeBirds},
    {"birds_chirp", 30.0, makeBirdsChirp},
    {"cave_drip", 20.0, makeCaveDrip},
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
