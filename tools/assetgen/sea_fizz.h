#pragma once

#include "dsp.h"

namespace velkin::assetgen {

// The fizz of foam: countless small bubbles bursting and ringing, and spray falling back, each a
// click of a millisecond or two at its own pitch, a few standing clearly out of the hiss.
struct FizzStyle {
    double perSecond; // in the foam of a median wave at its thickest
    double lowHz;     // the pitches of the bubbles (a bubble of radius r rings near 3.3 m/r Hz)
    double highHz;
    double spreadDb; // how much louder one click is than another
    double gain;     // a median click relative to the hiss around it
};

// Clicks at random, as many at each moment as `foam` says (a control curve at `rate` points per
// second, 1 for a median wave's thickest foam), each as loud relative to `hiss` (the level of
// the bright hiss at that moment, a curve at the same rate) as `style.gain` says.
Stereo foamFizz(const LoopShape& shape, Rng& rng, const FizzStyle& style, const Mono& foam,
                const Mono& hiss, double rate);

} // namespace velkin::assetgen
