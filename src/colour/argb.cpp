/*
 * Converts colours between packed sRGB, linear light, XYZ and L*. Inwards, linearized() undoes the
 * sRGB curve per channel and a matrix mixes the channels into XYZ; outwards, delinearized()
 * applies the curve again, rounds and clamps. L* depends on Y alone, so lstarFromArgb() needs one
 * XYZ component and argbFromLstar() gives a grey.
 */
#include "colour/argb.h"

#include <cmath>

namespace velkin::colour {
namespace {

// The middle row weighs the channels into Y and sums to 1, so white keeps Y at 100.
constexpr Mat3 srgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

// Both branches of labF() meet at this threshold, each giving 6/29, so the curve has no jump.
constexpr double labEpsilon = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;

double labF(double t) {
    if (t > labEpsilon) {
        return std::pow(t, 1.0 / 3.0);
    }
    return (labKappa * t + 16) / 116;
}

// Undoes labF(); the cube is tested because the threshold is in terms of t, not of its root.
double labInvf(double ft) {
    const double ft3 = ft * ft * ft;
    if (ft3 > labEpsilon) {
        return ft3;
    }
    return (116 * ft - 16) / labKappa;
}

} // namespace

double linearized(int component) {
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936) {
        return normalized / 12.92 * 100.0;
    }
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double trueDelinearized(double linear) {
    const double normalized = linear / 100.0;
    double encoded = 0.0;
    if (normalized <= 0.0031308) {
        encoded = normalized * 12.92;
    } else {
        encoded = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    }
    return encoded * 255.0;
}

int delinearized(double linear) {
    const double rounded = std::round(trueDelinearized(linear));
    if (std::isnan(rounded)) {
        return 0; // what the reference's bit masking makes of NaN
    }
    // Clamp before converting: far out-of-gamut values would overflow an int.
    return static_cast<int>(clampDouble(0.0, 255.0, rounded));
}

Argb argbFromLinrgb(const Vec3& linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 xyzFromArgb(Argb argb) {
    const Vec3 linear{linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))};
    return matrixMultiply(linear, srgbToXyz);
}

double yFromLstar(double lstar) {
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(Argb argb) {
    return lstarFromY(xyzFromArgb(argb)[1]);
}

// L* 50 gives Y of about 18.4, which encodes to 119 in each channel.
Argb argbFromLstar(double lstar) {
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

} // namespace velkin::colour
