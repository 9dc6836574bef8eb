#pragma once

#include "textures.h"

#include <vector>

namespace velkin::assetgen {

// A noise bed made of bands, each of its own noise and with its own level curve. Sounds made of
// countless independent sources (raindrops on everything around, leaves, a wood's distant
// chorus) move a little in one band while another stays put; a single level curve over
// broadband noise makes every band swell and flicker together, which no such place does.
struct BandedNoise {
    double loHz;
    double hiHz;
    int bands;
    // Each band's level, dB per octave from the lowest band: 0 keeps pink noise's equal
    // energy per octave.
    double tiltDbPerOctave = 0.0;
    std::vector<Scale> wander; // each band's own slow level curve
    double flickerHz = 0.0;    // each band's own quick flutter, none when 0
    double flickerFloor = 1.0;
    double privateShare = 0.7; // of each side's noise, for width
};

Stereo bandedNoise(const LoopShape& shape, Rng& rng, const BandedNoise& bed);

} // namespace velkin::assetgen
