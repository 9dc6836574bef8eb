/*
 * Builds a colour scheme from one seed colour and finds roles by name. The role list is expanded
 * into one table that pairs each ColourScheme member with its definition. Building a scheme walks
 * that table, and the public list of names is derived from it, so both keep the same order.
 */
#include "colour/colour_scheme.h"

#include "colour/material_roles.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace velkin {
namespace {

using colour::DynamicColour;
using colour::DynamicScheme;
using colour::Hct;
using colour::TonalPalette;

// Holds the definition by reference: filling the table takes only its address and does not read a
// definition that may not be initialised yet.
struct RoleSource {
    std::uint32_t ColourScheme::*value;
    const DynamicColour& colour;
};

// In the order of the list; each role's name comes from its definition.
const RoleSource roleSources[] = {
#define VELKIN_ROLE_SOURCE(role) {&ColourScheme::role, colour::roles::role},
    VELKIN_COLOUR_ROLES(VELKIN_ROLE_SOURCE)
#undef VELKIN_ROLE_SOURCE
};

std::array<ColourRole, std::size(roleSources)> makeRoles() {
    std::array<ColourRole, std::size(roleSources)> roles{};
    std::transform(std::begin(roleSources), std::end(roleSources), roles.begin(),
                   [](const RoleSource& s) {
                       return ColourRole{s.colour.name, s.value};
                   });
    return roles;
}

DynamicScheme tonalSpot(std::uint32_t seedArgb, bool isDark, double contrastLevel) {
    const Hct source = Hct::fromArgb(seedArgb);
    const double hue = source.hue;
    // The tertiary hue wraps, so a seed hue of 330 gives 390 and then 30. The error palette is
    // fixed and ignores the seed.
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
    // Built on the first call, which is when the names are read. Static storage keeps the returned
    // span valid after the call.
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
