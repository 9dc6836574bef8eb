#pragma once

#include "colour/colour_math.h"

namespace velkin::colour {

// CAT16: from XYZ to the cone-like responses that chromatic adaptation scales.
inline constexpr Mat3 cat16FromXyz{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

// The CAM16 viewing environment, reduced to the intermediate values the appearance model
// needs. Only the standard sRGB environment is used: D65 white, 200 lux, mid-grey
// background, average surround, no discounting of the illuminant.
struct ViewingConditions {
    double n;
    double aw;
    double nbb;
    double ncb;
    double c;
    double nc;
    Vec3 rgbD;
    double fl;
    double z;

    static const ViewingConditions& standard();
};

} // namespace velkin::colour
