/*
 * Synthesises birdsong and scatters it around a stereo loop. A composer for the species draws a
 * Phrase of Syllables, renderPhrase turns it into mono sound with small variations, and addSinger
 * or addDistantBirds dulls, pans and mixes that sound into the loop, wrapping past its end. Random
 * choices come from the caller's Rng in a fixed sequence, so adding or reordering a draw changes
 * everything drawn after it. The noise inside a breathy note is the exception, as it has a
 * generator of its own.
 */
#include "birdsong.h"

#include "scatter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velkin::assetgen {

// Runs one oscillator whose pitch sweeps from startHz to endHz, adds two harmonics and shapes the
// level. startHz must be above zero because the sweep works on the ratio of the two. The result is
// not normalised: harmonics of 0.8 and 0.4 can bring the peak close to 2.2.
Mono renderSyllable(double sampleRate, const Syllable& s) {
    const auto frames = static_cast<std::size_t>(s.seconds * sampleRate);
    Mono out(frames);
    const double ratio = s.endHz / s.startHz;
    // A harmonic above this would come near the Nyquist limit and fold back as a false tone. At 48
    // kHz the guard is 21600 Hz, so the second harmonic sounds while the note is below 10800 Hz
    // and the third while it is below 7200 Hz.
    const double nyquistGuard = 0.45 * sampleRate;
    // The noise of a harsh note, the same each time the note is made.
    Rng breath(static_cast<std::uint64_t>(s.startHz * 1e6) ^ frames);
    // Coefficient of a one-pole low-pass at 2000 Hz, about 0.23 at 48 kHz.
    const double roughness = 1.0 - std::exp(-2.0 * M_PI * 2000.0 / sampleRate);
    double rough = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double u = t / s.seconds;
        // How far along the sweep the pitch is. Halfway through the note, a bend of 0.8 gives 0.5
        // - 0.8 * 0.25 = 0.3 and a bend of -0.5 gives 0.625. The clamp only bites for bends beyond
        // -1..1.
        const double contour = std::clamp(u - s.bend * u * (1.0 - u), 0.0, 1.0);
        const double trill = 1.0 + s.fmDepth * std::sin(2.0 * M_PI * s.fmHz * t);
        // Sweeps by ratio, so equal times cover equal musical intervals: halfway from 2000 to 4000
        // Hz is 2828 Hz.
        const double hz = s.startHz * std::pow(ratio, contour) * trill;
        // Summing the phase frame by frame keeps the wave continuous while the pitch moves;
        // computing it from t and the current pitch would make it jump.
        phase += 2.0 * M_PI * hz / sampleRate;
        const double in = std::min(1.0, t / s.attackSeconds);
        // Counted back from the end of the note. Attack and release are multiplied together, so a
        // note shorter than their sum does not reach full level.
        const double fade = std::max(0.0, std::min(1.0, (s.seconds - t) / s.releaseSeconds));
        // Starts at 1 and dips to 1 - amDepth, so a depth of 0.9 leaves a tenth of the level at
        // the bottom.
        const double flutter = 1.0 - s.amDepth * (0.5 - 0.5 * std::cos(2.0 * M_PI * s.amHz * t));
        const double level = std::sin(0.5 * M_PI * in) * std::sin(0.5 * M_PI * fade) * flutter;
        double v = std::sin(phase);
        if (2.0 * hz < nyquistGuard) {
            v += s.harmonic2 * std::sin(2.0 * phase);
        }
        if (3.0 * hz < nyquistGuard) {
            v += s.harmonic3 * std::sin(3.0 * phase);
        }
        if (s.breath > 0.0) {
            // Rough noise riding on the note spreads it over an octave or two around its pitch.
            rough += roughness * (breath.bipolar() - rough);
            // Smoothing has made the noise much weaker, which the factor 6 makes up for. A breath
            // of 0.5 multiplies the note by 0.5 + 3 * rough.
            v *= 1.0 - s.breath + 6.0 * s.breath * rough;
        }
        out[i] = static_cast<float>(level * v);
    }
    return out;
}

double Phrase::seconds() const {
    double total = 0.0;
    for (const auto& s : steps) {
        total += s.syllable.seconds + s.gapAfterSeconds;
    }
    return total;
}

// Lays the syllables into one buffer at their scaled times. The phrase itself is left alone, so it
// can be sung again with another Rendition.
Mono renderPhrase(double sampleRate, const Phrase& phrase, const Rendition& how, Rng& rng) {
    // The extra frame absorbs rounding and gives an empty phrase one silent frame.
    Mono out(static_cast<std::size_t>(phrase.seconds() * how.tempoScale * sampleRate) + 1, 0.0f);
    double t = 0.0;
    for (const auto& step : phrase.steps) {
        Syllable s = step.syllable;
        // Taken before s.seconds is scaled below, or the tempo would count twice.
        const double advance = (s.seconds + step.gapAfterSeconds) * how.tempoScale;
        if (rng.uniform() < how.dropChance) {
            // A dropped syllable leaves a silence of its own length, so the rhythm of the rest
            // holds.
            t += advance;
            continue;
        }
        // One factor for both ends transposes the syllable by up to 1.5 percent, about a quarter
        // of a semitone, and keeps the shape of its sweep.
        const double wobble = rng.uniform(0.985, 1.015);
        s.startHz *= how.pitchScale * wobble;
        s.endHz *= how.pitchScale * wobble;
        // Trill and flutter rates, attack and release keep their own values whatever the tempo.
        s.seconds *= how.tempoScale;
        const Mono sound = renderSyllable(sampleRate, s);
        const double gain = logNormalGain(rng, 1.0, 1.5);
        const auto at = static_cast<std::size_t>(t * sampleRate);
        // Start and length are rounded down separately, so the end of the buffer is checked here.
        for (std::size_t k = 0; k < sound.size() && at + k < out.size(); ++k) {
            out[at + k] += static_cast<float>(gain * sound[k]);
        }
        t += advance;
    }
    return out;
}

namespace {

// Blackbird: a few low, mellow fluted notes that slide, then a quiet high twitter.
Phrase blackbird(Rng& rng) {
    Phrase p;
    // The cast drops the fraction, so 3.0 to 6.99 gives 3, 4, 5 or 6 with nearly equal chances.
    // The other counts here are drawn the same way.
    const int notes = static_cast<int>(rng.uniform(3.0, 6.99));
    for (int n = 0; n < notes; ++n) {
        const double hz = rng.logUniform(1700.0, 3300.0);
        Syllable s{rng.uniform(0.09, 0.3), hz, hz * rng.logUniform(0.75, 1.35),
                   rng.uniform(-0.8, 0.8)};
        s.fmHz = rng.uniform(8.0, 30.0);
        s.fmDepth = rng.uniform(0.0, 0.03);
        s.harmonic2 = rng.uniform(0.5, 0.8);
        s.harmonic3 = rng.uniform(0.2, 0.4);
        if (rng.uniform() < 0.4) {
            s.amHz = rng.uniform(40.0, 120.0);
            s.amDepth = rng.uniform(0.45, 1.0);
        }
        s.attackSeconds = 0.02;
        s.releaseSeconds = 0.04;
        p.steps.push_back({s, rng.uniform(0.02, 0.1)});
    }
    // May be 0, which leaves the phrase without a twitter.
    const int twitter = static_cast<int>(rng.uniform(0.0, 6.99));
    for (int n = 0; n < twitter; ++n) {
        const double hz = rng.uniform(5000.0, 7500.0);
        // Filled by position in the order of Syllable's fields, as in several composers below.
        // Reordering those fields would still compile and change the sounds.
        Syllable s{rng.uniform(0.02, 0.05),
                   hz,
                   hz * rng.uniform(0.6, 0.9),
                   0.0,
                   0.0,
                   0.0,
                   rng.uniform(80.0, 160.0),
                   0.9,
                   0.2,
                   0.05,
                   0.003,
                   0.006};
        p.steps.push_back({s, rng.uniform(0.01, 0.03)});
    }
    return p;
}

// Wren: loud, fast runs of one repeated note that each fall steeply, several runs in a row.
Phrase wren(Rng& rng) {
    Phrase p;
    const int runs = static_cast<int>(rng.uniform(2.0, 4.99));
    for (int r = 0; r < runs; ++r) {
        // Pitch, fall, length and gap are drawn once per run, which makes its notes identical.
        const double top = rng.uniform(4200.0, 7500.0);
        const double drop = rng.uniform(0.55, 0.85);
        const double length = rng.uniform(0.018, 0.035);
        const double gap = rng.uniform(0.012, 0.03);
        const int notes = static_cast<int>(rng.uniform(5.0, 14.99));
        for (int n = 0; n < notes; ++n) {
            Syllable s{length, top, top * drop, -0.5, 0.0, 0.0, 0.0, 0.0, 0.35, 0.1, 0.002, 0.005};
            // The last note of a run gets the longer gap, which sets the runs apart.
            p.steps.push_back({s, n + 1 == notes ? rng.uniform(0.03, 0.08) : gap});
        }
    }
    return p;
}

// Great tit: a bright two-note "tea-cher" said three to six times.
Phrase greatTit(Rng& rng) {
    Phrase p;
    const double high = rng.uniform(4200.0, 5600.0);
    // Both pitches and the length are fixed for the phrase; only the gaps vary, with a shorter one
    // inside a pair than after it.
    const double low = high * rng.uniform(0.6, 0.75);
    const double hold = rng.uniform(0.07, 0.11);
    const int pairs = static_cast<int>(rng.uniform(3.0, 6.99));
    for (int k = 0; k < pairs; ++k) {
        p.steps.push_back(
            {{hold, high, high * 0.93, 0.3, 0.0, 0.0, 0.0, 0.0, 0.45, 0.2, 0.004, 0.01},
             rng.uniform(0.03, 0.05)});
        p.steps.push_back(
            {{hold * 1.2, low * 1.05, low * 0.95, 0.0, 0.0, 0.0, 0.0, 0.0, 0.45, 0.2, 0.004, 0.015},
             rng.uniform(0.07, 0.12)});
    }
    return p;
}

// Robin: thin, varied notes high up, some trilled, some sliding, rarely the same twice.
Phrase robin(Rng& rng) {
    Phrase p;
    const int notes = static_cast<int>(rng.uniform(5.0, 11.99));
    for (int n = 0; n < notes; ++n) {
        // A sweep can reach 8000 * 1.6 = 12800 Hz, where renderSyllable leaves out both harmonics
        // at 48 kHz.
        const double from = rng.logUniform(2800.0, 8000.0);
        Syllable s{rng.uniform(0.04, 0.2), from, from * rng.logUniform(0.6, 1.6),
                   rng.uniform(-1.0, 1.0)};
        if (rng.uniform() < 0.5) {
            s.fmHz = rng.uniform(30.0, 90.0);
            s.fmDepth = rng.uniform(0.03, 0.1);
        }
        s.harmonic2 = rng.uniform(0.3, 0.6);
        s.harmonic3 = rng.uniform(0.1, 0.25);
        p.steps.push_back({s, rng.uniform(0.02, 0.12)});
    }
    return p;
}

// House sparrow: harsh cheeps, a flick up and a fall, buzzing with strong harmonics.
Phrase sparrow(Rng& rng) {
    Phrase p;
    const int cheeps = static_cast<int>(rng.uniform(1.0, 5.99));
    for (int c = 0; c < cheeps; ++c) {
        const double low = rng.uniform(2600.0, 3600.0);
        const double high = rng.uniform(4200.0, 5800.0);
        Syllable up{0.015, low, high, 0.0, 0.0, 0.0, 0.0, 0.0, 0.7, 0.45, 0.003, 0.002};
        Syllable down{rng.uniform(0.04, 0.09),   high, low, 0.5, 0.0,   0.0,
                      rng.uniform(150.0, 350.0), 1.0,  0.8, 0.5, 0.002, 0.015};
        // No gap: the fall begins at the pitch where the rise ended, give or take the wobble
        // renderPhrase gives each part. The two are separate steps, so one may be dropped without
        // the other.
        p.steps.push_back({up, 0.0});
        p.steps.push_back({down, rng.uniform(0.06, 0.25)});
    }
    return p;
}

// Wood pigeon: soft, low, hollow coos in a lilting rhythm.
Phrase dove(Rng& rng) {
    Phrase p;
    const double hz = rng.uniform(420.0, 560.0);
    const int coos = static_cast<int>(rng.uniform(3.0, 5.99));
    for (int c = 0; c < coos; ++c) {
        // The second coo is the long one, which gives the lilt.
        const double length = c == 1 ? rng.uniform(0.45, 0.6) : rng.uniform(0.2, 0.35);
        Syllable s{length,
                   hz * 0.92,
                   hz * rng.uniform(0.98, 1.05),
                   -0.5,
                   0.0,
                   0.0,
                   rng.uniform(4.0, 8.0),
                   0.65,
                   0.45,
                   0.2,
                   0.06,
                   0.1};
        p.steps.push_back({s, rng.uniform(0.08, 0.18)});
    }
    return p;
}

// Chaffinch: a rattling trill of quick falling sweeps in two or three runs, each a little lower
// and faster than the last, ending in a flourish that rises and falls.
Phrase chaffinch(Rng& rng) {
    Phrase p;
    double top = rng.uniform(5500.0, 7500.0);
    double gap = rng.uniform(0.04, 0.06);
    const int runs = static_cast<int>(rng.uniform(2.0, 3.99));
    for (int r = 0; r < runs; ++r) {
        const int notes = static_cast<int>(rng.uniform(3.0, 6.99));
        const double length = rng.uniform(0.025, 0.04);
        for (int n = 0; n < notes; ++n) {
            Syllable s{
                length, top,  top * rng.uniform(0.45, 0.6), -0.3, 0.0, 0.0, 0.0, 0.0, 0.25, 0.08,
                0.002,  0.006};
            p.steps.push_back({s, gap});
        }
        // The next run starts lower and its gaps shrink, for example from 6000 to 5100 Hz and from
        // 50 to 40 ms. This also happens after the last run, so the flourish takes its pitch from
        // the lowered value.
        top *= rng.uniform(0.8, 0.9);
        gap *= 0.8;
    }
    Syllable flourish{rng.uniform(0.12, 0.2), top * 0.7, top * rng.uniform(0.4, 0.6), 0.8};
    flourish.fmHz = rng.uniform(15.0, 30.0);
    flourish.fmDepth = rng.uniform(0.05, 0.12);
    p.steps.push_back({flourish, 0.05});
    return p;
}

// Warbler: a fast, rambling warble of short notes that jump about in pitch, slurred into each
// other with quick sweeps.
Phrase warbler(Rng& rng) {
    Phrase p;
    const int notes = static_cast<int>(rng.uniform(12.0, 30.99));
    double hz = rng.logUniform(2500.0, 6000.0);
    for (int n = 0; n < notes; ++n) {
        // Moves up to an octave either way. The clamp keeps the chain of notes from drifting out
        // of range: 6000 * 1.8 becomes 8500.
        const double to = std::clamp(hz * rng.logUniform(0.5, 2.0), 1800.0, 8500.0);
        Syllable s{rng.uniform(0.02, 0.07), hz, to, rng.uniform(-1.0, 1.0)};
        if (rng.uniform() < 0.4) {
            s.fmHz = rng.uniform(25.0, 70.0);
            s.fmDepth = rng.uniform(0.03, 0.1);
        }
        s.harmonic2 = rng.uniform(0.15, 0.4);
        s.harmonic3 = rng.uniform(0.0, 0.15);
        s.attackSeconds = 0.003;
        s.releaseSeconds = 0.008;
        p.steps.push_back({s, rng.uniform(0.005, 0.03)});
        // Seven times in ten the next note starts where this one ended, which makes the slur;
        // otherwise it jumps to a new pitch.
        hz = rng.uniform() < 0.7 ? to : rng.logUniform(2500.0, 7000.0);
    }
    return p;
}

// Calls: short harsh notes, a few in a row, as birds keep in touch or scold ("chink", "tek",
// "chack"). Noisy and sudden, they are heard across several octaves at once.
Phrase calls(Rng& rng) {
    Phrase p;
    // Pitch, length and harshness are shared by the whole phrase, so its notes sound like one bird
    // repeating itself.
    const double hz = rng.logUniform(2500.0, 6000.0);
    const double length = rng.uniform(0.012, 0.035);
    const double breath = rng.uniform(0.3, 0.7);
    const int count = static_cast<int>(rng.uniform(1.0, 5.99));
    for (int c = 0; c < count; ++c) {
        Syllable s{length, hz * 1.1, hz * rng.uniform(0.8, 0.95), 0.0};
        s.harmonic2 = 0.7;
        s.harmonic3 = 0.5;
        s.attackSeconds = 0.001;
        s.releaseSeconds = 0.008;
        s.breath = breath;
        p.steps.push_back({s, rng.uniform(0.08, 0.25)});
    }
    return p;
}

// The species heard at a distance. Calls is left out, and a new species has to be added here to be
// picked by addDistantBirds.
constexpr Species everySpecies[] = {Species::Blackbird, Species::Wren,    Species::GreatTit,
                                    Species::Robin,     Species::Sparrow, Species::Dove,
                                    Species::Chaffinch, Species::Warbler};

} // namespace

Phrase composePhrase(Rng& rng, Species species) {
    switch (species) {
    case Species::Blackbird:
        return blackbird(rng);
    case Species::Wren:
        return wren(rng);
    case Species::GreatTit:
        return greatTit(rng);
    case Species::Robin:
        return robin(rng);
    case Species::Sparrow:
        return sparrow(rng);
    case Species::Dove:
        return dove(rng);
    case Species::Chaffinch:
        return chaffinch(rng);
    case Species::Warbler:
        return warbler(rng);
    case Species::Calls:
        return calls(rng);
    }
    // Only a value outside the enum gets here.
    return blackbird(rng);
}

// Composes four songs, then sings them in bouts of one to five phrases until the next one would no
// longer fit.
void addSinger(Stereo& out, const LoopShape& shape, Rng& rng, const Singer& singer) {
    std::vector<Phrase> songs;
    for (int k = 0; k < 4; ++k) {
        songs.push_back(composePhrase(rng, singer.species));
    }
    const double voice = rng.uniform(0.95, 1.05); // this bird's own pitch
    // Distance sets this cutoff and nothing else, so the loudness has to come from singer.gain.
    // From 9000 Hz it falls to about 5320 at 0.5 and 3150 at 1.
    const double duller = singer.nearHz * std::pow(0.35, singer.distance);
    const double first = rng.uniform(0.0, singer.restSeconds[1]);
    double t = first;
    for (;;) {
        const int bout = static_cast<int>(rng.uniform(1.0, 5.99));
        for (int k = 0; k < bout; ++k) {
            const Phrase& phrase = songs[static_cast<std::size_t>(rng.uniform(0.0, 3.99))];
            const Rendition how{voice * rng.uniform(0.97, 1.03), rng.uniform(0.9, 1.1), 0.12};
            Mono sound = renderPhrase(shape.sampleRate, phrase, how, rng);
            const double length = static_cast<double>(sound.size()) / shape.sampleRate;
            // The first phrase comes round again at shape.seconds() + first, so this one must end
            // at least the shortest pause before that. In a 60 second loop that begins singing at
            // 5, the limit is 65, and shape.at() wraps 62 to second 2. This is also the only way
            // out of the loop, and it leaves the loop without this bird if even its first phrase
            // is too long.
            if (t + length + singer.pauseSeconds[0] > shape.seconds() + first) {
                return;
            }
            // Must come after the length check's render and before mixing, as the loop already
            // holds other sounds that should keep their treble.
            filterOnce(sound, shape.sampleRate, FilterMode::Lowpass, duller, 0.7);
            const double gain = logNormalGain(rng, singer.gain, 2.0);
            const PanGains pan = panGains(singer.pan + rng.uniform(-0.08, 0.08));
            addEvent(out, shape.at(t), sound, {gain * pan.left, gain * pan.right});
            t += length + rng.uniform(singer.pauseSeconds[0], singer.pauseSeconds[1]);
        }
        t += rng.uniform(singer.restSeconds[0], singer.restSeconds[1]);
    }
}

// Unlike addSinger, composes a new phrase for every event and lets phrases overlap, also across
// the seam.
void addDistantBirds(Stereo& out, const LoopShape& shape, Rng& rng, double phrasesPerSecond,
                     double gain) {
    for (double t : poissonTimes(rng, shape.seconds(), phrasesPerSecond)) {
        // Eight species give a draw from 0 to 7.99, so the index stays within 0..7.
        const Species species = everySpecies[static_cast<std::size_t>(
            rng.uniform(0.0, static_cast<double>(std::size(everySpecies)) - 0.01))];
        const Phrase phrase = composePhrase(rng, species);
        Mono sound = renderPhrase(shape.sampleRate, phrase, {rng.uniform(0.9, 1.1), 1.0, 0.2}, rng);
        filterOnce(sound, shape.sampleRate, FilterMode::Lowpass, rng.uniform(2500.0, 5000.0), 0.7);
        const double level = logNormalGain(rng, gain, 4.0);
        const PanGains pan = panGains(rng.uniform(-1.0, 1.0));
        addEvent(out, shape.at(t), sound, {level * pan.left, level * pan.right});
    }
}

} // namespace velkin::assetgen
