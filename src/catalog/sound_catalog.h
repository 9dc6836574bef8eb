#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkin {

enum class GlyphStyle {
    Filled,   // the "Material Icons" font
    Outlined, // the "Material Icons Outlined" font
    Vector,   // drawn by us; the icon font has no bird that is not a product's logo
};

// A glyph is its Material Icons name, drawn through the icon font's ligatures: several
// catalog glyphs (water_drop, thunderstorm, forest, outlined waves) have no fixed code
// point in the packaged fonts, but every name is a ligature in both.
struct Glyph {
    std::string_view name;
    GlyphStyle style;
};

struct SoundPreset {
    std::string_view id;
    std::string_view label;
    std::string_view file;
    Glyph icon;

    std::string assetPath() const;

    // Exact, case-sensitive lookup; an id that names no sound gives the first entry.
    static const SoundPreset& byId(std::string_view id);
};

struct BoardTheme {
    std::string_view name;
    std::string_view image;

    std::string assetPath() const;
};

inline constexpr std::string_view audioAssetFolder = "assets/audio/";
inline constexpr std::string_view themeAssetFolder = "assets/themes/";

extern const std::array<SoundPreset, 21> soundCatalog;
extern const std::array<BoardTheme, 4> boardThemes;

// Position in boardThemes for any index: the non-negative remainder modulo 4.
std::size_t themePosition(std::int64_t themeIndex);
const BoardTheme& themeForIndex(std::int64_t themeIndex);
// The index after themeIndex, always in 0..3 (also for negative or huge indexes).
std::int64_t nextThemeIndex(std::int64_t themeIndex);

} // namespace velkin
