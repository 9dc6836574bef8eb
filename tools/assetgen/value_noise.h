/*
 * Hashes the integer corners around a point with the seed and blends the four results, optionally
 * stacking finer layers; the seed is the only state, so equal seeds and points give equal values.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace velkin::assetgen {

// Smooth 2-D value noise in [0, 1] from an integer hash, the same on every machine.
class ValueNoise {
  public:
    explicit ValueNoise(std::uint32_t seed) : seed_(seed) {}

    double at(double x, double y) const {
        const double fx = std::floor(x), fy = std::floor(y);
        // Floored before the cast, which alone rounds toward zero: -0.3 belongs to cell -1, not 0.
        const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
        const double tx = smooth(x - fx), ty = smooth(y - fy);
        const double a = lattice(ix, iy), b = lattice(ix + 1, iy);
        const double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return (a + (b - a) * tx) * (1.0 - ty) + (c + (d - c) * tx) * ty;
    }

    // Fractal sum of octaves, still in [0, 1].
    double fbm(double x, double y, int octaves) const {
        double sum = 0.0, amplitude = 0.5, norm = 0.0;
        for (int o = 0; o < octaves; ++o) {
            sum += amplitude * at(x, y);
            norm += amplitude;
            x = x * 2.03 + 17.1;
            y = y * 2.03 + 31.7;
            amplitude *= 0.5;
        }
        // Two octaves weigh 0.5 + 0.25 = 0.75, so dividing restores the full range. `octaves` must
        // be at least 1, or this is 0 / 0.
        return sum / norm;
    }

  private:
    // The slope is zero at 0 and 1, so neighbouring cells join without a crease.
    static double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

    double lattice(std::int32_t x, std::int32_t y) const {
        std::uint32_t h = seed_ ^ (static_cast<std::uint32_t>(x) * 0x8DA6B343U) ^
                          (static_cast<std::uint32_t>(y) * 0xD8163841U);
        h ^= h >> 13;
        h *= 0x85EBCA6BU;
        h ^= h >> 16;
        return static_cast<double>(h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
    }

    std::uint32_t seed_;
};

} // namespace velkin::assetgen
