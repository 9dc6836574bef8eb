#pragma once

#include "dsp.h"

namespace velkin::assetgen {

// Makes the lows of a stereo loop (mostly) common to both sides, as they are in any real
// recording: long wavelengths reach two microphones nearly alike, so a field recording's bass is
// coherent while its highs differ. Keeps `keepSide` of the difference below `crossoverHz`.
void narrowLows(Stereo& x, double sampleRate, double crossoverHz, double keepSide);

} // namespace velkin::assetgen
