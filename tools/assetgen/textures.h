#pragma once

#include "dsp.h"

#include <vector>

namespace velkin::assetgen {

// Times of events around a loop of `loopSeconds`, in ascending order.
// At random (Poisson) times, `perSecond` on average.
std::vector<double> poissonTimes(Rng& rng, double loopSeconds, double perSecond);
// With gamma-distributed gaps of mean `meanGap`: `shape` 1 is Poisson, larger is more even
// (spacing CV is 1/sqrt(shape)), as waves that come in irregular sets.
std::vector<double> gammaTimes(Rng& rng, double loopSeconds, double meanGap, int shape);

// A gamma variate of integer shape and mean 1.
double gammaUnit(Rng& rng, int shape);
// Log-normally distributed gain: the median times a spread of `sigmaDb` decibels.
double logNormalGain(Rng& rng, double median, double sigmaDb);

// Makes the lows one source heard by both ears: removes `amount` (0..1) of the difference
// between the sides well below `crossoverHz` (a zero-phase low-pass of the side signal),
// leaving the highs as wide as they were.
void narrowBass(Stereo& x, double sampleRate, double crossoverHz, double amount);

// A smooth random curve around the loop in -1..1 (sd about 0.4) that changes about once every
// `seconds`.
Mono smoothNoise(const LoopShape& shape, Rng& rng, double seconds);

// A random level curve around the loop that moves on several time scales at once: each
// scale's seconds and depth (0..1) add a smooth random curve around 1.
struct Scale {
    double seconds;
    double depth;
};
Mono multiScaleLevel(const LoopShape& shape, Rng& rng, const std::vector<Scale>& scales);

// The same in decibels: each scale's curve moves the level by up to about its `db` either way,
// so that deep changes stay above zero and sound even on the way down and up.
struct ScaleDb {
    double seconds;
    double db;
};
Mono multiScaleLevelDb(const LoopShape& shape, Rng& rng, const std::vector<ScaleDb>& scales);

} // namespace velkin::assetgen
