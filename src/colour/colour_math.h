#pragma once

#include <array>
#include <cmath>

// Numeric helpers shared by the colour code. The generated schemes are checked bit for bit
// against the reference TypeScript implementation, so the formulas keep its operation order.
namespace velkin::colour {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

inline double signum(double x) {
    if (x < 0) {
        return -1.0;
    }
    return x == 0 ? 0.0 : 1.0;
}

inline double lerp(double start, double stop, double amount) {
    return (1.0 - amount) * start + amount * stop;
}

inline double clampDouble(double min, double max, double x) {
    if (x < min) {
        return min;
    }
    return x > max ? max : x;
}

// Maps any angle in degrees into [0, 360).
inline double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) {
        degrees = degrees + 360.0;
    }
    return degrees;
}

inline Vec3 matrixMultiply(const Vec3& row, const Mat3& m) {
    return {
        row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
        row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
        row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2],
    };
}

} // namespace velkin::colour
