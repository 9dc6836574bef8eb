#pragma once

#include "events.h"

#include <vector>

namespace velkin::assetgen {

// A phrase is a run of notes with silences between them.
struct Phrase {
    struct Step {
        BirdNote note;
        double gapAfterSeconds;
    };
    std::vector<Step> steps;

    double seconds() const;
    Mono render(double sampleRate, double pitchScale) const;
};

enum class Species { Whistler, Trill, TwoTone, Warbler, Sparrow };

// A few phrases that one bird of a species returns to, each a little different.
std::vector<Phrase> repertoire(Rng& rng, Species species, int phrases);

struct Singer {
    Species species;
    double pan;
    double gain;
    double pauseSeconds[2]; // silence between phrases
};

// Places one bird's phrases around the loop without its last phrase running into its first.
void addSinger(Stereo& out, const LoopShape& shape, Rng& rng, const Singer& singer);

} // namespace velkin::assetgen
