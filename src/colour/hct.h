#pragma once

#include "colour/argb.h"

namespace velkin::colour {

// Hue, chroma and tone: CAM16 hue and chroma with L* as tone, the colour space the
// Material 3 colour system is built on.
struct Hct {
    double hue;
    double chroma;
    double tone;
    Argb argb;

    static Hct fromArgb(Argb argb);
    // The closest sRGB colour: chroma is reduced to what the gamut holds at that hue and tone.
    static Hct from(double hue, double chroma, double tone);
};

} // namespace velkin::colour
