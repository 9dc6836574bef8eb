#pragma once

#include "dsp.h"

namespace velkin::assetgen {

// A water drop or small bubble: a sine whose pitch rises quickly (the bubble shrinking) while it
// dies away.
Mono bubble(double sampleRate, double hz, double glide, double decaySeconds);

// A short burst of noise with an exponential tail: a tick, a crackle, a raindrop's impact.
Mono noiseBurst(Rng& rng, double sampleRate, double decaySeconds);

struct BirdNote {
    double seconds;
    double startHz;
    double endHz;
    double vibratoHz = 0.0;
    double vibratoDepth = 0.0; // fraction of the pitch
    double attackSeconds = 0.006;
    double releaseSeconds = 0.015;
    double overtone = 0.12; // level of the second harmonic
};

// One note of a bird: a pitch sweep with optional frequency modulation under a smooth envelope.
Mono birdNote(double sampleRate, const BirdNote& note);

} // namespace velkin::assetgen
