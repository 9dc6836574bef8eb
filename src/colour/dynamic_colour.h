#pragma once

#include "colour/dynamic_scheme.h"

#include <optional>
#include <string_view>

namespace velkin::colour {

// The contrast ratio a colour must keep against its background, per contrast level.
struct ContrastCurve {
    double low;
    double normal;
    double medium;
    double high;

    double at(double contrastLevel) const;
};

struct DynamicColour;

// Two roles whose tones must stay at least `delta` apart (e.g. a container and its colour),
// `nearer` on the side of the background's tone.
struct ToneDeltaPair {
    const DynamicColour* nearer;
    const DynamicColour* farther;
    double delta;
};

// A colour role: a tone picked from one of the scheme's palettes, moved as far as needed
// to keep its contrast against its background role.
struct DynamicColour {
    using PaletteOf = const TonalPalette& (*)(const DynamicScheme&);
    using ToneOf = double (*)(const DynamicScheme&);
    using ColourOf = const DynamicColour* (*)(const DynamicScheme&);
    using PairOf = ToneDeltaPair (*)(const DynamicScheme&);

    std::string_view name;
    PaletteOf palette;
    ToneOf tone;
    bool isBackground = false;
    ColourOf background = nullptr;
    std::optional<ContrastCurve> contrastCurve = std::nullopt;
    PairOf toneDeltaPair = nullptr;

    Argb argb(const DynamicScheme& scheme) const;
    double toneIn(const DynamicScheme& scheme) const;

  private:
    double pairedTone(const DynamicScheme& scheme) const;
    double contrastedTone(const DynamicScheme& scheme) const;
};

// The tone closest to reaching `ratio` against a background of tone `bgTone`, preferring
// a light foreground on dark backgrounds.
double foregroundTone(double bgTone, double ratio);
bool tonePrefersLightForeground(double tone);

} // namespace velkin::colour
