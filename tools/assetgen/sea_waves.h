#pragma once

#include "dsp.h"

#include <array>
#include <vector>

namespace velkin::assetgen {

// The parts of the spectrum a breaking wave colours differently: the roar of the approaching
// wave is dark, the crash broadband, the foam and the backwash bright.
constexpr std::size_t seaBands = 5;
using BandWeights = std::array<double, seaBands>;

// A level curve per side around the loop, at a control rate well above anything a wave does.
struct SideCurve {
    Mono l;
    Mono r;
    explicit SideCurve(std::size_t points = 0) : l(points, 0.0f), r(points, 0.0f) {}
    std::size_t points() const { return l.size(); }
};

struct SecondsRange {
    double lo;
    double hi;
    double draw(Rng& rng) const { return rng.uniform(lo, hi); }
};

// How one kind of sea breaks. Times are for a median wave; bigger waves take longer.
struct WaveStyle {
    double periodSeconds;       // mean time from one breaker to the next
    double gapSpreadDb;         // log-normal spread of the gaps (3 dB is a CV of about 0.35)
    double setDepthDb;          // the biggest waves of a set over its smallest
    double heightSpread;        // each wave's own chance on top of its set: 1 as in open water
    SecondsRange riseSeconds;   // the roar growing as the wave approaches and steepens
    SecondsRange crashSeconds;  // the crash dying away
    SecondsRange runUpSeconds;  // the broken wave running up the beach, its foam loud all the while
    SecondsRange washSeconds;   // the foam dying away after that
    double roarShare;           // the roar at its height, relative to the crash
    double washShare;           // the foam's hiss, relative to the crash
    double backwashShare;       // the water drawn back down the beach, relative to the crash
    SecondsRange backwashDelay; // seconds from the crash until the backwash is loudest
    double lullShare;           // the surf further out, heard in the troughs, relative to the crash
    double fartherPerSecond;    // breakers further along the shore, fainter and duller
    double lullFoam;            // the fizz of foam left between waves, relative to a wave's
};

// One breaker: when it breaks (seconds into the loop), where along the shore (-1..1), how big
// (dB around a median wave) and how far away (0 in front of the listener, 1 far along the shore).
struct Breaker {
    double breaksAt;
    double position;
    double sizeDb;
    double distance;
};

// A whole number of breakers around the loop, one after another: gaps at random about the
// style's period that together fill the loop (so the gap across the loop's end is as much a gap
// as any other), sizes that rise and fall in sets with each wave's own chance on top, and each
// breaking somewhere else along the shore than the one before; and fainter ones further along
// the shore at random times between them.
std::vector<Breaker> breakersAround(const LoopShape& shape, Rng& rng, const WaveStyle& style);

// The level of the sea in each band over the loop, and how much foam there is at each moment
// (the bubbles that fizz in it follow that curve).
struct SeaLevels {
    double rate; // points per second
    std::vector<SideCurve> bands;
    Mono foam;
};

SeaLevels seaLevels(const LoopShape& shape, Rng& rng, const WaveStyle& style,
                    const std::vector<Breaker>& breakers);

// The curve's value for a frame of audio, interpolated between control points around the loop.
double curveAt(const Mono& curve, double rate, double sampleRate, std::size_t frame);

} // namespace velkin::assetgen
