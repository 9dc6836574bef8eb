#pragma once

#include "colour/colour_roles.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velkin {

// A Material 3 colour scheme: every colour role as 0xAARRGGBB (always opaque).
struct ColourScheme {
#define VELKIN_SCHEME_MEMBER(role) std::uint32_t role;
    VELKIN_COLOUR_ROLES(VELKIN_SCHEME_MEMBER)
#undef VELKIN_SCHEME_MEMBER

    // The role's value by its name as spelled in the list; nothing for an unknown name.
    std::optional<std::uint32_t> role(std::string_view name) const;
};

// A role's name and where its value lives in a ColourScheme, to walk the roles in order.
struct ColourRole {
    std::string_view name;
    std::uint32_t ColourScheme::*value;
};

std::span<const ColourRole> colourRoles();

enum class Brightness { Dark, Light };

// The tonal-spot scheme of a seed colour (its alpha is ignored): a calm primary of the
// seed's hue, a muted secondary, a tertiary turned 60 degrees, near-grey neutrals.
// contrastLevel: -1 reduced, 0 standard, 0.5 medium, 1 high.
ColourScheme tonalSpotScheme(std::uint32_t seedArgb, Brightness brightness,
                             double contrastLevel = 0.0);

inline ColourScheme darkTonalSpotScheme(std::uint32_t seedArgb) {
    return tonalSpotScheme(seedArgb, Brightness::Dark);
}

} // namespace velkin
