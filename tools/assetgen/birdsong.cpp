#include "birdsong.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velkin::assetgen {

namespace {

Phrase whistler(Rng& rng) {
    static constexpr std::array<double, 7> scale{2200, 2470, 2770, 2940, 3300, 3700, 4150};
    Phrase p;
    const int notes = static_cast<int>(rng.uniform(4.0, 8.99));
    for (int n = 0; n < notes; ++n) {
        const double hz = scale[static_cast<std::size_t>(rng.uniform(0.0, 6.99))];
        BirdNote note{rng.uniform(0.08, 0.22), hz, hz * rng.uniform(0.78, 1.25)};
        if (rng.uniform() < 0.4) {
            note.vibratoHz = rng.uniform(25.0, 60.0);
            note.vibratoDepth = rng.uniform(0.01, 0.04);
        }
        p.steps.push_back({note, rng.uniform(0.03, 0.09)});
    }
    return p;
}

Phrase trill(Rng& rng) {
    Phrase p;
    const int notes = static_cast<int>(rng.uniform(10.0, 18.99));
    const double top = rng.uniform(4800.0, 5600.0);
    for (int n = 0; n < notes; ++n) {
        const double hz = top * (1.0 - 0.25 * n / notes);
        p.steps.push_back({{0.028, hz, hz * 0.78, 0.0, 0.0, 0.003, 0.008, 0.05}, 0.032});
    }
    return p;
}

Phrase twoTone(Rng& rng) {
    const double high = rng.uniform(3700.0, 4000.0);
    const double low = high * rng.uniform(0.8, 0.86);
    Phrase p;
    p.steps.push_back({{0.3, high, high * 0.98, 0.0, 0.0, 0.02, 0.04, 0.08}, 0.08});
    p.steps.push_back({{0.36, low, low * 0.98, 18.0, 0.01, 0.02, 0.06, 0.08}, 0.0});
    return p;
}

Phrase warbler(Rng& rng) {
    Phrase p;
    const int notes = static_cast<int>(rng.uniform(6.0, 12.99));
    for (int n = 0; n < notes; ++n) {
        const double from = rng.uniform(3000.0, 7000.0);
        const double to = rng.uniform(3000.0, 7000.0);
        p.steps.push_back({{rng.uniform(0.04, 0.07), from, to, 80.0, 0.05, 0.004, 0.01, 0.1},
                           rng.uniform(0.01, 0.03)});
    }
    return p;
}

// A sparrow's cheep: a flick up and a fall, one to four times.
Phrase sparrow(Rng& rng) {
    Phrase p;
    const int cheeps = static_cast<int>(rng.uniform(1.0, 4.99));
    for (int c = 0; c < cheeps; ++c) {
        const double low = rng.uniform(3200.0, 3800.0);
        const double high = rng.uniform(5000.0, 6200.0);
        p.steps.push_back({{0.015, low, high, 0.0, 0.0, 0.003, 0.002, 0.15}, 0.0});
        p.steps.push_back({{rng.uniform(0.04, 0.07), high, low, 0.0, 0.0, 0.002, 0.015, 0.15},
                           rng.uniform(0.07, 0.15)});
    }
    return p;
}

} // namespace

double Phrase::seconds() const {
    double total = 0.0;
    for (const auto& s : steps) {
        total += s.note.seconds + s.gapAfterSeconds;
    }
    return total;
}

Mono Phrase::render(double sampleRate, double pitchScale) const {
    Mono out(static_cast<std::size_t>(seconds() * sampleRate) + 1, 0.0f);
    double t = 0.0;
    for (const auto& s : steps) {
        BirdNote note = s.note;
        note.startHz *= pitchScale;
        note.endHz *= pitchScale;
        const Mono sound = birdNote(sampleRate, note);
        const auto at = static_cast<std::size_t>(t * sampleRate);
        for (std::size_t k = 0; k < sound.size() && at + k < out.size(); ++k) {
            out[at + k] += sound[k];
        }
        t += s.note.seconds + s.gapAfterSeconds;
    }
    return out;
}

std::vector<Phrase> repertoire(Rng& rng, Species species, int phrases) {
    std::vector<Phrase> out;
    for (int k = 0; k < phrases; ++k) {
        switch (species) {
        case Species::Whistler:
            out.push_back(whistler(rng));
            break;
        case Species::Trill:
            out.push_back(trill(rng));
            break;
        case Species::TwoTone:
            out.push_back(twoTone(rng));
            break;
        case Species::Warbler:
            out.push_back(warbler(rng));
            break;
        case Species::Sparrow:
            out.push_back(sparrow(rng));
            break;
        }
    }
    return out;
}

void addSinger(Stereo& out, const LoopShape& shape, Rng& rng, const Singer& singer) {
    const auto songs = repertoire(rng, singer.species, 3);
    const double first = rng.uniform(0.0, singer.pauseSeconds[1]);
    const PanGains pan = panGains(singer.pan);
    const PanGains gains{singer.gain * pan.left, singer.gain * pan.right};
    double t = first;
    for (;;) {
        const Phrase& phrase = songs[static_cast<std::size_t>(rng.uniform(0.0, 2.99))];
        const double pause = rng.uniform(singer.pauseSeconds[0], singer.pauseSeconds[1]);
        if (t + phrase.seconds() + singer.pauseSeconds[0] > shape.seconds() + first) {
            break;
        }
        addEvent(out, shape.at(t), phrase.render(shape.sampleRate, rng.uniform(0.98, 1.02)), gains);
        t += phrase.seconds() + pause;
    }
}

} // namespace velkin::assetgen
