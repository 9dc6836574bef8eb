#pragma once

#include "colour_math.h"

namespace velkin::colour {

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
    double fLRoot;
    double z;

    static const ViewingConditions& standard();
};

} // namespace velkin::colour
