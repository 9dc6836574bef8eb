#pragma once

#include "colour/argb.h"

namespace velkin::colour {

// The CAM16 appearance correlates that HCT takes its hue and chroma from.
struct Cam16 {
    double hue;    // degrees, [0, 360)
    double chroma; // colourfulness relative to white
    double j;      // lightness

    // Appearance of an sRGB colour under the standard viewing conditions.
    static Cam16 fromArgb(Argb argb);
};

// The compressed cone response to a component already discounted for the illuminant and
// scaled by FL / 100, and its inverse.
double chromaticAdaptation(double scaledDiscounted);
double inverseChromaticAdaptation(double adapted);

} // namespace velkin::colour
