/*
 * Derives the constants CAM16 needs from a white point, the ambient light, the background
 * lightness and the surround. The standard set is computed on the first call and then shared by
 * reference.
 */
#include "colour/viewing_conditions.h"

#include "colour/argb.h"

#include <cmath>
#include <numbers>

namespace velkin::colour {
namespace {

constexpr Vec3 whitePointD65{95.047, 100.0, 108.883};

ViewingConditions make(const Vec3& whitePoint, double adaptingLuminance, double backgroundLstar,
                       double surround) {
    const auto [rW, gW, bW] = matrixMultiply(whitePoint, cat16FromXyz);
    const double f = 0.8 + surround / 10.0;
    // The two ranges meet at 0.59 when f is 0.9. A surround of 2 gives f = 1 and c = 0.69.
    const double c =
        f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = clampDouble(0.0, 1.0, d);
    const double nc = f;
    // With d = 1 each factor scales its channel so that white becomes 100; with d = 0 the factors
    // are 1 and change nothing.
    const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d,
                    d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    const Vec3 rgbAFactors{std::pow((fl * rgbD[0] * rW) / 100.0, 0.42),
                           std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
                           std::pow((fl * rgbD[2] * bW) / 100.0, 0.42)};
    const Vec3 rgbA{(400.0 * rgbAFactors[0]) / (rgbAFactors[0] + 27.13),
                    (400.0 * rgbAFactors[1]) / (rgbAFactors[1] + 27.13),
                    (400.0 * rgbAFactors[2]) / (rgbAFactors[2] + 27.13)};
    // Uses the weights of p2 in Cam16::fromArgb, 40, 20 and 1 over 20, so white itself comes out
    // at lightness 100. Changing one side alone breaks that.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // Filled by position, so this order must follow the order of the struct's fields.
    return {n, aw, nbb, ncb, c, nc, rgbD, fl, z};
}

} // namespace

const ViewingConditions& ViewingConditions::standard() {
    // L* 50 is a luminance of about 18.4, which makes the adapting luminance about 11.7.
    static const ViewingConditions conditions =
        make(whitePointD65, (200.0 / std::numbers::pi) * yFromLstar(50.0) / 100.0, 50.0, 2.0);
    return conditions;
}

} // namespace velkin::colour
