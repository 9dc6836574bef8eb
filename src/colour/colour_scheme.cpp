#include "colour_scheme.h"

#include "material_roles.h"

#include <algorithm>
#include <array>

namespace velkin {
namespace {

using colour::DynamicColour;
using colour::DynamicScheme;
using colour::Hct;
using colour::TonalPalette;

struct RoleSource {
    std::uint32_t ColourScheme::*value;
    const DynamicColour& colour;
};

// The order of ColourScheme's members; each role's name comes from its definition.
const std::array<RoleSource, 37> roleSources{{
    {&ColourScheme::primary, colour::roles::primary},
    {&ColourScheme::onPrimary, colour::roles::onPrimary},
    {&ColourScheme::primaryContainer, colour::roles::primaryContainer},
    {&ColourScheme::onPrimaryContainer, colour::roles::onPrimaryContainer},
    {&ColourScheme::inversePrimary, colour::roles::inversePrimary},
    {&ColourScheme::secondary, colour::roles::secondary},
    {&ColourScheme::onSecondary, colour::roles::onSecondary},
    {&ColourScheme::secondaryContainer, colour::roles::secondaryContainer},
    {&ColourScheme::onSecondaryContainer, colour::roles::onSecondaryContainer},
    {&ColourScheme::tertiary, colour::roles::tertiary},
    {&ColourScheme::onTertiary, colour::roles::onTertiary},
    {&ColourScheme::tertiaryContainer, colour::roles::tertiaryContainer},
    {&ColourScheme::onTertiaryContainer, colour::roles::onTertiaryContainer},
    {&ColourScheme::error, colour::roles::error},
    {&ColourScheme::onError, colour::roles::onError},
    {&ColourScheme::errorContainer, colour::roles::errorContainer},
    {&ColourScheme::onErrorContainer, colour::roles::onErrorContainer},
    {&ColourScheme::background, colour::roles::background},
    {&ColourScheme::onBackground, colour::roles::onBackground},
    {&ColourScheme::surface, colour::roles::surface},
    {&ColourScheme::onSurface, colour::roles::onSurface},
    {&ColourScheme::surfaceVariant, colour::roles::surfaceVariant},
    {&ColourScheme::onSurfaceVariant, colour::roles::onSurfaceVariant},
    {&ColourScheme::surfaceDim, colour::roles::surfaceDim},
    {&ColourScheme::surfaceBright, colour::roles::surfaceBright},
    {&ColourScheme::surfaceContainerLowest, colour::roles::surfaceContainerLowest},
    {&ColourScheme::surfaceContainerLow, colour::roles::surfaceContainerLow},
    {&ColourScheme::surfaceContainer, colour::roles::surfaceContainer},
    {&ColourScheme::surfaceContainerHigh, colour::roles::surfaceContainerHigh},
    {&ColourScheme::surfaceContainerHighest, colour::roles::surfaceContainerHighest},
    {&ColourScheme::inverseSurface, colour::roles::inverseSurface},
    {&ColourScheme::inverseOnSurface, colour::roles::inverseOnSurface},
    {&ColourScheme::outline, colour::roles::outline},
    {&ColourScheme::outlineVariant, colour::roles::outlineVariant},
    {&ColourScheme::shadow, colour::roles::shadow},
    {&ColourScheme::scrim, colour::roles::scrim},
    {&ColourScheme::surfaceTint, colour::roles::surfaceTint},
}};

std::array<ColourRole, roleSources.size()> makeRoles() {
    std::array<ColourRole, roleSources.size()> roles{};
    std::transform(roleSources.begin(), roleSources.end(), roles.begin(), [](const RoleSource& s) {
        return ColourRole{s.colour.name, s.value};
    });
    return roles;
}

DynamicScheme tonalSpot(std::uint32_t seedArgb, bool isDark, double contrastLevel) {
    const Hct source = Hct::fromArgb(seedArgb);
    const double hue = source.hue;
    return {
        .source = source,
        .isDark = isDark,
        .contrastLevel = contrastLevel,
        .primary = TonalPalette{hue, 36.0},
        .secondary = TonalPalette{hue, 16.0},
        .tertiary = TonalPalette{colour::sanitizeDegrees(hue + 60.0), 24.0},
        .neutral = TonalPalette{hue, 6.0},
        .neutralVariant = TonalPalette{hue, 8.0},
        .error = TonalPalette{25.0, 84.0},
    };
}

} // namespace

std::span<const ColourRole> colourRoles() {
    static const auto roles = makeRoles();
    return roles;
}

std::optional<std::uint32_t> ColourScheme::role(std::string_view name) const {
    for (const ColourRole& r : colourRoles()) {
        if (r.name == name) {
            return this->*r.value;
        }
    }
    return std::nullopt;
}

ColourScheme tonalSpotScheme(std::uint32_t seedArgb, Brightness brightness, double contrastLevel) {
    const DynamicScheme scheme = tonalSpot(seedArgb, brightness == Brightness::Dark, contrastLevel);
    ColourScheme result{};
    for (const RoleSource& source : roleSources) {
        result.*source.value = source.colour.argb(scheme);
    }
    return result;
}

} // namespace velkin
