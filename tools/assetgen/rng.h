#pragma once

#include <cmath>
#include <cstdint>

namespace velkin::assetgen {

// Our own generator and distributions: the standard library's distributions differ between
// implementations, and the assets must come out byte-identical wherever they are built.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform on a logarithmic scale, for frequencies and gains.
    double logUniform(double lo, double hi) { return lo * std::pow(hi / lo, uniform()); }
    double bipolar() { return 2.0 * uniform() - 1.0; }

    // Exponentially distributed waiting time for events at `rate` per unit.
    double exponential(double rate) { return -std::log(1.0 - uniform()) / rate; }

  private:
    std::uint64_t state_;
};

} // namespace velkin::assetgen
