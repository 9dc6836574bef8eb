#pragma once

#include "dsp.h"

namespace velkin::assetgen {

// A water drop or small bubble: a sine whose pitch rises quickly (the bubble shrinking) while it
// dies away.
Mono bubble(double sampleRate, double hz, double glide, double decaySeconds);

// A short burst of noise with an exponential tail: a tick, a crackle, a raindrop's impact.
Mono noiseBurst(Rng& rng, double sampleRate, double decaySeconds);

} // namespace velkin::assetgen
