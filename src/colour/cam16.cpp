/*
 * Turns an sRGB colour into CAM16 hue, chroma and lightness. The colour goes through XYZ to cone
 * responses, which are discounted per channel, compressed, and mixed into the opponent axes a and
 * b; hue is their angle and chroma grows with their length. The solver runs the same steps
 * backwards, so the compression and its inverse must stay a matching pair.
 */
#include "colour/cam16.h"

#include "colour/viewing_conditions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velkin::colour {
namespace {

constexpr double pi = std::numbers::pi;

double adapted(double discounted, const ViewingConditions& vc) {
    return chromaticAdaptation(vc.fl * discounted / 100.0);
}

double hueDegrees(double a, double b) {
    const double atanDegrees = (std::atan2(b, a) * 180.0) / pi;
    // atan2 gives -180 to 180, so an angle of -90 becomes 270.
    if (atanDegrees < 0) {
        return atanDegrees + 360.0;
    }
    return atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees;
}

} // namespace

double chromaticAdaptation(double scaledDiscounted) {
    const double af = std::pow(std::abs(scaledDiscounted), 0.42);
    return signum(scaledDiscounted) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
    const double adaptedAbs = std::abs(adapted);
    // Solves x = 400 * af / (af + 27.13) for af. Beyond 400 the quotient turns negative, and a
    // fractional power of it would be NaN, hence the floor at zero.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

Cam16 Cam16::fromArgb(Argb argb) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const auto [rC, gC, bC] = matrixMultiply(xyzFromArgb(argb), cat16FromXyz);
    const double rA = adapted(vc.rgbD[0] * rC, vc);
    const double gA = adapted(vc.rgbD[1] * gC, vc);
    const double bA = adapted(vc.rgbD[2] * bC, vc);

    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double hue = hueDegrees(a, b);

    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * pi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    // findResultByJ undoes this factor by dividing chroma by the same root.
    const double chroma = alpha * std::sqrt(j / 100.0);
    return {hue, chroma, j};
}

} // namespace velkin::colour
