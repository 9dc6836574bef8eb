#pragma once

#include "dsp.h"

#include <vector>

namespace velkin::assetgen {

// One syllable of birdsong. A syrinx is not a sine: its pitch bends and trills (frequency
// modulation), its level flutters (amplitude modulation) and it carries harmonics.
struct Syllable {
    double seconds;
    double startHz;
    double endHz;
    double bend = 0.0;    // > 0 holds the start pitch longer, < 0 reaches the end sooner
    double fmHz = 0.0;    // trill or vibrato rate
    double fmDepth = 0.0; // fraction of the pitch
    double amHz = 0.0;    // flutter of the level
    double amDepth = 0.0; // 0..1
    double harmonic2 = 0.3;
    double harmonic3 = 0.1;
    double attackSeconds = 0.006;
    double releaseSeconds = 0.015;
    double breath = 0.0; // share of noise in the note, as in a harsh call
};

Mono renderSyllable(double sampleRate, const Syllable& s);

// A phrase is a run of syllables with silences between them.
struct Phrase {
    struct Step {
        Syllable syllable;
        double gapAfterSeconds;
    };
    std::vector<Step> steps;

    double seconds() const;
};

// One rendition of a phrase: each time a bird sings it, it comes out a little different in
// pitch, pace and loudness, and now and then a syllable is left out.
struct Rendition {
    double pitchScale = 1.0;
    double tempoScale = 1.0;
    double dropChance = 0.0;
};
Mono renderPhrase(double sampleRate, const Phrase& phrase, const Rendition& how, Rng& rng);

// Species-like singers, each with its own kind of motif; `Calls` are the short harsh notes birds
// of any kind keep in touch or scold with.
enum class Species {
    Blackbird,
    Wren,
    GreatTit,
    Robin,
    Sparrow,
    Dove,
    Chaffinch,
    Warbler,
    Calls,
};

// A phrase in the manner of a species; a bird returns to a few of these.
Phrase composePhrase(Rng& rng, Species species);

struct Singer {
    Species species;
    double pan;
    double gain;
    double pauseSeconds[2]; // between phrases within a bout of song
    double restSeconds[2];  // between bouts
    double distance = 0.0;  // 0 near .. 1 far: duller and quieter
    double nearHz = 9000.0; // how far up the bird is heard when near
};

// Sings one bird's bouts around the loop at random times, without its last phrase running
// into its first.
void addSinger(Stereo& out, const LoopShape& shape, Rng& rng, const Singer& singer);

// Birds further off all around: random species at Poisson times, dull and quiet; meant to be
// given plenty of reverb afterwards.
void addDistantBirds(Stereo& out, const LoopShape& shape, Rng& rng, double phrasesPerSecond,
                     double gain);

} // namespace velkin::assetgen
