/*
 * Checks the built-in sound presets and board themes against fixed expectations. Lookups by id and
 * selections by index run from tables of cases, while the catalogue tests walk the entries and
 * compare ids, labels, file names and paths. The totals are written out here, so adding or
 * removing a sound means updating them.
 */
#include "catalog/sound_catalog.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <string>

using namespace velkin;

namespace {

struct LookupCase {
    std::string query;
    std::string expectedId;
};

class ByIdTest : public testing::TestWithParam<LookupCase> {};

// Only an exact match counts; anything else silently gives the first entry, so a caller can tell a
// miss only by comparing the returned id with the one it asked for.
TEST_P(ByIdTest, ResolvesExactIdOrFallsBackToFirstEntry) {
    const SoundPreset& preset = SoundPreset::byId(GetParam().query);
    EXPECT_EQ(preset.id, GetParam().expectedId);
}

// The near misses show that case, spaces and partial ids are not forgiven. The explicit length 5
// keeps the trailing zero character in the query; without it the string would be plain "rain" and
// match.
INSTANTIATE_TEST_SUITE_P(Catalog, ByIdTest,
                         testing::Values(LookupCase{"wind", "wind"},
                                         LookupCase{"cave_drip", "cave_drip"},
                                         LookupCase{"rain_heavy", "rain_heavy"},
                                         LookupCase{"birds", "birds"}, LookupCase{"", "wind"},
                                         LookupCase{"RAIN", "wind"}, LookupCase{"rain ", "wind"},
                                         LookupCase{" rain", "wind"}, LookupCase{"rain_", "wind"},
                                         LookupCase{std::string("rain\0", 5), "wind"},
                                         LookupCase{"no_such_sound", "wind"}));

TEST(ByIdTest, FallbackIsTheFirstEntryItself) {
    // Comparing addresses shows that the fallback is a reference into the catalogue and not a
    // copy.
    EXPECT_EQ(&SoundPreset::byId("nothing"), &soundCatalog.front());
    EXPECT_EQ(SoundPreset::byId("nothing").label, "Wind");
    EXPECT_EQ(SoundPreset::byId("nothing").file, "wind.wav");
    EXPECT_EQ(SoundPreset::byId("nothing").icon.name, "air");
}

struct ThemeCase {
    std::int64_t index;
    std::string expectedName;
    std::int64_t expectedNext;
};

class ThemeSelectionTest : public testing::TestWithParam<ThemeCase> {};

// An index is reduced to the range 0 to 3 before use, and the next index follows from the reduced
// value. For -6 the remainder is 2, so the theme is Fabric and the next index 3; for -5 it is 3,
// so Night, and the next wraps to 0.
TEST_P(ThemeSelectionTest, NonNegativeRemainderSelectsTheme) {
    const ThemeCase& c = GetParam();
    EXPECT_EQ(themeForIndex(c.index).name, c.expectedName);
    EXPECT_EQ(nextThemeIndex(c.index), c.expectedNext);
}

// The extremes catch overflow: this one is a multiple of four and so selects theme 0, yet it
// cannot be negated in 64 bits.
constexpr auto minIndex = std::numeric_limits<std::int64_t>::min();
// Leaves remainder 3, so the next index is 0; adding one before reducing would overflow.
constexpr auto maxIndex = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeSelectionTest,
    testing::Values(ThemeCase{0, "Walnut", 1}, ThemeCase{1, "Oak", 2}, ThemeCase{2, "Fabric", 3},
                    ThemeCase{3, "Night", 0}, ThemeCase{4, "Walnut", 1}, ThemeCase{5, "Oak", 2},
                    ThemeCase{7, "Night", 0}, ThemeCase{9, "Oak", 2}, ThemeCase{-1, "Night", 0},
                    ThemeCase{-4, "Walnut", 1}, ThemeCase{-5, "Night", 0},
                    ThemeCase{-6, "Fabric", 3}, ThemeCase{minIndex, "Walnut", 1},
                    ThemeCase{minIndex + 1, "Oak", 2}, ThemeCase{maxIndex, "Night", 0}));

TEST(CatalogTest, AssetPathsJoinFolderAndFileName) {
    EXPECT_EQ(soundCatalog[8].assetPath(), "assets/audio/ocean_shore.flac");
    EXPECT_EQ(soundCatalog[0].assetPath(), "assets/audio/wind.wav");
    EXPECT_EQ(boardThemes[3].assetPath(), "assets/themes/theme_night.png");
}

TEST(CatalogTest, EntriesAreDistinctAndFilesAreIdPlusExtension) {
    std::set<std::string_view> ids, labels, files;
    std::map<std::string, int> formats;
    for (const SoundPreset& preset : soundCatalog) {
        ids.insert(preset.id);
        labels.insert(preset.label);
        files.insert(preset.file);
        const auto dot = preset.file.rfind('.');
        // Stops here without a dot, since the extension taken below would otherwise be the whole
        // name.
        ASSERT_NE(dot, std::string_view::npos) << preset.file;
        EXPECT_EQ(preset.file.substr(0, dot), preset.id);
        ++formats[std::string(preset.file.substr(dot + 1))];
        for (char c : preset.id) {
            EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << preset.id;
        }
    }
    // The sets drop duplicates, so a repeated id, label or file lowers its count. The formats
    // below are counted per entry and add up to the same 21 (6 + 5 + 7 + 3).
    EXPECT_EQ(ids.size(), 21u);
    EXPECT_EQ(labels.size(), 21u);
    EXPECT_EQ(files.size(), 21u);
    EXPECT_EQ(formats,
              (std::map<std::string, int>{{"wav", 6}, {"flac", 5}, {"ogg", 7}, {"mp3", 3}}));
}

TEST(CatalogTest, SeedSoundsAreInTheCatalog) {
    for (std::string_view id : {"wind", "ocean", "rain", "thunder", "fire", "forest", "birds"}) {
        // A missing id would yield the first entry instead of an error, hence the comparison of
        // ids.
        EXPECT_EQ(SoundPreset::byId(id).id, id);
    }
}

} // namespace
