#pragma once

#include "colour/hct.h"
#include "colour/tonal_palette.h"

namespace velkin::colour {

// The inputs every colour role is computed from: the palettes a scheme variant derives
// from its source colour, the brightness, and the contrast level (-1 reduced, 0 standard,
// 0.5 medium, 1 high).
struct DynamicScheme {
    Hct source;
    bool isDark;
    double contrastLevel;
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;
};

} // namespace velkin::colour
