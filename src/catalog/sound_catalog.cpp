/*
 * Holds the fixed tables of sounds and board themes, and the lookups into them. Neither lookup
 * fails: an unknown sound id falls back to an entry, and a theme index outside the table is
 * wrapped by themePosition(), which themeForIndex() and nextThemeIndex() both go through. The
 * tables store bare file names; the assetPath() methods put the folder in front.
 */
#include "catalog/sound_catalog.h"

namespace velkin {

namespace {
constexpr Glyph filled(std::string_view name) {
    return {name, GlyphStyle::Filled};
}
} // namespace

// The first row doubles as the fallback of byId(), so a new row on top changes what an unknown id
// gives.
const std::array<SoundPreset, 21> soundCatalog = {{
    {"wind", "Wind", "wind.wav", filled("air")},
    {"wind_gust", "Wind gust", "wind_gust.wav", filled("air")},
    {"wind_howl", "Wind howl", "wind_howl.wav", filled("nights_stay")},
    {"wind_draft", "Draft", "wind_draft.wav", filled("swap_calls")},
    {"wind_soft", "Soft wind", "wind_soft.wav", filled("cloud_queue")},
    {"ocean", "Ocean", "ocean.flac", filled("waves")},
    {"ocean_calm", "Ocean calm", "ocean_calm.flac", {"waves", GlyphStyle::Outlined}},
    {"ocean_surf", "Ocean surf", "ocean_surf.flac", filled("waves")},
    {"ocean_shore", "Shore waves", "ocean_shore.flac", filled("beach_access")},
    {"rain", "Rain", "rain.ogg", filled("water_drop")},
    {"rain_soft", "Light rain", "rain_soft.ogg", filled("grain")},
    {"rain_medium", "Medium rain", "rain_medium.ogg", filled("blur_on")},
    {"rain_heavy", "Heavy rain", "rain_heavy.ogg", filled("thunderstorm")},
    {"thunder", "Thunder", "thunder.mp3", filled("bolt")},
    {"fire", "Fire crackle", "fire.ogg", filled("local_fire_department")},
    {"fire_snap", "Fire snap", "fire_snap.wav", filled("whatshot")},
    {"steam", "Steam", "steam.ogg", filled("coffee")},
    {"forest", "Forest", "forest.mp3", filled("forest")},
    {"birds", "Birdsong loop", "birds.ogg", {"bird", GlyphStyle::Vector}},
    {"birds_chirp", "Bird chirp", "birds_chirp.mp3", filled("music_note")},
    {"cave_drip", "Cave drip", "cave_drip.flac", filled("water")},
}};

// A theme is known by its position here: reordering the rows changes what an index means.
const std::array<BoardTheme, 4> boardThemes = {{
    {"Walnut", "theme_walnut.png"},
    {"Oak", "theme_oak.png"},
    {"Fabric", "theme_fabric.png"},
    {"Night", "theme_night.png"},
}};

std::string SoundPreset::assetPath() const {
    return std::string(audioAssetFolder) + std::string(file);
}

// Gives a reference into the table itself; were an id listed twice, the earlier row would win.
const SoundPreset& SoundPreset::byId(std::string_view id) {
    for (const SoundPreset& preset : soundCatalog) {
        if (preset.id == id) {
            return preset;
        }
    }
    return soundCatalog.front();
}

std::string BoardTheme::assetPath() const {
    return std::string(themeAssetFolder) + std::string(image);
}

std::size_t themePosition(std::int64_t themeIndex) {
    // Signed on purpose: an unsigned count would turn a negative index into a huge positive one
    // before the division.
    constexpr auto count = static_cast<std::int64_t>(boardThemes.size());
    // % keeps the dividend's sign; shifting by the count after it cannot overflow.
    const std::int64_t remainder = themeIndex % count;
    // Index -1 leaves remainder -1 and becomes 3; index 6 leaves 2 and stays 2.
    return static_cast<std::size_t>(remainder < 0 ? remainder + count : remainder);
}

const BoardTheme& themeForIndex(std::int64_t themeIndex) {
    return boardThemes[themePosition(themeIndex)];
}

// Wraps before and after the step: 3 gives 0, and -1 counts as 3, so it gives 0 too.
std::int64_t nextThemeIndex(std::int64_t themeIndex) {
    return static_cast<std::int64_t>((themePosition(themeIndex) + 1) % boardThemes.size());
}

} // namespace velkin
