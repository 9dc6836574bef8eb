#pragma once

#include "colour/argb.h"

namespace velkin::colour {

// The sRGB colour with the given HCT hue (degrees) and tone (L*) whose chroma is as close
// to the requested chroma as the sRGB gamut allows.
Argb solveHct(double hueDegrees, double chroma, double lstar);

} // namespace velkin::colour
