#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velkin {

// A Material 3 colour scheme: every colour role as 0xAARRGGBB (always opaque).
struct ColourScheme {
    std::uint32_t primary;
    std::uint32_t onPrimary;
    std::uint32_t primaryContainer;
    std::uint32_t onPrimaryContainer;
    std::uint32_t inversePrimary;
    std::uint32_t secondary;
    std::uint32_t onSecondary;
    std::uint32_t secondaryContainer;
    std::uint32_t onSecondaryContainer;
    std::uint32_t tertiary;
    std::uint32_t onTertiary;
    std::uint32_t tertiaryContainer;
    std::uint32_t onTertiaryContainer;
    std::uint32_t error;
    std::uint32_t onError;
    std::uint32_t errorContainer;
    std::uint32_t onErrorContainer;
    std::uint32_t background;
    std::uint32_t onBackground;
    std::uint32_t surface;
    std::uint32_t onSurface;
    std::uint32_t surfaceVariant;
    std::uint32_t onSurfaceVariant;
    std::uint32_t surfaceDim;
    std::uint32_t surfaceBright;
    std::uint32_t surfaceContainerLowest;
    std::uint32_t surfaceContainerLow;
    std::uint32_t surfaceContainer;
    std::uint32_t surfaceContainerHigh;
    std::uint32_t surfaceContainerHighest;
    std::uint32_t inverseSurface;
    std::uint32_t inverseOnSurface;
    std::uint32_t outline;
    std::uint32_t outlineVariant;
    std::uint32_t shadow;
    std::uint32_t scrim;
    std::uint32_t surfaceTint;

    // The role's value by its name as spelled above; nothing for an unknown name.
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
