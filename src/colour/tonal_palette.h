#pragma once

#include "colour/argb.h"

namespace velkin::colour {

// All tones of one hue at one chroma (as far as the gamut allows at each tone).
struct TonalPalette {
    double hue;
    double chroma;

    Argb tone(double tone) const;
};

} // namespace velkin::colour
