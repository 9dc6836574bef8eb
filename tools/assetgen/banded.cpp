/*
 * Builds a stereo noise bed by summing bands of equal width in octaves. Each band is filtered from
 * fresh noise, set to its target level and only then shaped by its own wander and flicker, so the
 * level curves stay independent between bands.
 */
#include "banded.h"

#include "scatter.h"

#include <cmath>

namespace velkin::assetgen {

Stereo bandedNoise(const LoopShape& shape, Rng& rng, const BandedNoise& bed) {
    Stereo out(shape.frames);
    const double octaves = std::log2(bed.hiHz / bed.loHz);
    const double width = octaves / bed.bands;
    // Two passes of a band-pass whose -3 dB points sit at the band's edges.
    const double q = 1.0 / (std::exp2(0.5 * width) - std::exp2(-0.5 * width));
    for (int k = 0; k < bed.bands; ++k) {
        const double fromLowest = (k + 0.5) * width;
        const double centre = bed.loHz * std::exp2(fromLowest);
        Stereo band = noisePair(rng, shape.frames, whiteNoise, bed.privateShare);
        for (int pass = 0; pass < 2; ++pass) {
            filterLoop(band, shape.sampleRate, FilterMode::Bandpass, centre, q);
        }
        // The tilt acts on energy, hence the square root below. With one-octave bands and -3 dB,
        // the second band lies 1.5 octaves up and gets 10^-0.45 = 0.35 of the energy, an RMS of
        // 0.6.
        const double energy = width * std::pow(10.0, bed.tiltDbPerOctave * fromLowest / 10.0);
        withRms(band, std::sqrt(energy));
        if (!bed.wander.empty()) {
            multiply(band, multiScaleLevel(shape, rng, bed.wander));
        }
        if (bed.flickerHz > 0.0) {
            multiply(band, flutter(shape, rng, bed.flickerHz, bed.flickerFloor));
        }
        addScaled(out, band, 1.0);
    }
    // Makes the band levels matter only relative to one another.
    return withRms(out, 1.0);
}

} // namespace velkin::assetgen
