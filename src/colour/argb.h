#pragma once

#include "colour/colour_math.h"

#include <cstdint>

// Conversions between 8-bit sRGB (packed as 0xAARRGGBB), linear RGB, XYZ and L*.
namespace velkin::colour {

using Argb = std::uint32_t;

constexpr int redOf(Argb argb) {
    return static_cast<int>((argb >> 16) & 0xFFu);
}
constexpr int greenOf(Argb argb) {
    return static_cast<int>((argb >> 8) & 0xFFu);
}
constexpr int blueOf(Argb argb) {
    return static_cast<int>(argb & 0xFFu);
}

constexpr Argb argbFromRgb(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<Argb>(red & 0xFF) << 16) |
           (static_cast<Argb>(green & 0xFF) << 8) | static_cast<Argb>(blue & 0xFF);
}

// An 8-bit channel to linear light on a 0..100 scale, and back (rounded, clamped).
double linearized(int component);
int delinearized(double linear);
// Like delinearized(), without rounding or clamping: the 8-bit code as a real number.
double trueDelinearized(double linear);

Argb argbFromLinrgb(const Vec3& linrgb);
Vec3 xyzFromArgb(Argb argb);

// L* is the perceptual lightness that HCT calls tone; Y is relative luminance (0..100).
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(Argb argb);
Argb argbFromLstar(double lstar);

} // namespace velkin::colour
