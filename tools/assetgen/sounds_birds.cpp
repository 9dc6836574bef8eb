// Birdsong and the forest. Birds sing over the sound of the place they sing in: leaves moving in
// the breeze, the low rush of air and birds further off, never silence. The forest is mostly that
// place, with the wind in the trees, a few birds in the distance and a branch creaking now and
// then.
#include "birdsong.h"
#include "events.h"
#include "recipes.h"
#include "scatter.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

// Leaves: a broad high rustle that flutters quickly and swells with the breeze.
Stereo leaves(const LoopShape& shape, Rng& rng, const Mono& breeze) {
    const Mono shimmer = flutter(shape, rng, 6.0, 0.3);
    Stereo rustle = noisePair(rng, shape.frames, whiteNoise, 0.7);
    filterLoop(rustle, shape.sampleRate, FilterMode::Bandpass, 3800.0, 0.45);
    filterLoop(rustle, shape.sampleRate, FilterMode::Highpass, 700.0, 0.7);
    Mono level = shimmer;
    multiply(level, breeze);
    multiply(withRms(rustle, 1.0), level);
    return rustle;
}

// The low rush of moving air that every outdoor recording carries, common to both microphones.
Stereo air(const LoopShape& shape, Rng& rng, const Mono& breeze) {
    Stereo low = lowRumble(shape, rng, 220.0, 0.3);
    multiply(low, breeze);
    return low;
}

struct Place {
    double leaves;
    double air;
    double distantBirdsPerSecond;
    double distantBirds;
};

Stereo place(const LoopShape& shape, Rng& rng, const Place& p) {
    const Mono breeze = multiScaleLevel(shape, rng, {{6.0, 0.55}, {2.0, 0.35}});
    Stereo out = leaves(shape, rng, breeze);
    scale(out, p.leaves);
    addScaled(out, air(shape, rng, breeze), p.air);
    Stereo distant(shape.frames);
    addDistantBirds(distant, shape, rng, p.distantBirdsPerSecond, p.distantBirds);
    reverbLoop(distant, shape.sampleRate, {0.85, 0.6, 1.0, 0.6, 0.5, 0.03});
    addScaled(out, distant, 1.0);
    return out;
}

// Close birds in a little open-air reverb.
void addNearReverb(Stereo& birds, const LoopShape& shape) {
    reverbLoop(birds, shape.sampleRate, {0.45, 0.7, 1.0, 0.14, 1.0, 0.01});
}

// A branch rubbing on another: stick-slip friction, a train of little pulses at an irregular,
// drifting rate, each ringing the wood's resonances.
void addCreak(Stereo& out, const LoopShape& shape, Rng& rng, double second, double gain) {
    const double length = rng.uniform(0.4, 1.4);
    Mono pulses(shape.length(length + 0.1), 0.0f);
    const double fromHz = rng.uniform(12.0, 40.0);
    const double toHz = fromHz * rng.uniform(0.6, 1.8);
    for (double t = 0.0; t < length;) {
        const double u = t / length;
        const auto at = static_cast<std::size_t>(t * shape.sampleRate);
        pulses[at] += static_cast<float>(std::sin(M_PI * u) * rng.uniform(0.6, 1.0));
        t += rng.uniform(0.8, 1.2) / (fromHz + (toHz - fromHz) * u);
    }
    Mono body = pulses;
    filterOnce(body, shape.sampleRate, FilterMode::Bandpass, rng.uniform(350.0, 700.0), 8.0);
    Mono second_ = pulses;
    filterOnce(second_, shape.sampleRate, FilterMode::Bandpass, rng.uniform(900.0, 1800.0), 10.0);
    addScaled(body, second_, 0.5);
    const PanGains pan = panGains(rng.uniform(-0.8, 0.8));
    addEvent(out, shape.at(second), body, {gain * pan.left, gain * pan.right});
}

} // namespace

Stereo makeBirds(const LoopShape& shape, Rng& rng) {
    Stereo birds(shape.frames);
    addSinger(birds, shape, rng, {Species::Blackbird, -0.45, 1.0, {1.0, 3.0}, {2.0, 6.0}, 0.1});
    addSinger(birds, shape, rng, {Species::GreatTit, 0.55, 0.5, {1.5, 3.5}, {4.0, 12.0}, 0.3});
    addSinger(birds, shape, rng, {Species::Wren, 0.25, 0.45, {2.0, 5.0}, {5.0, 14.0}, 0.4});
    addSinger(birds, shape, rng, {Species::Robin, -0.15, 0.45, {1.0, 3.0}, {4.0, 10.0}, 0.2});
    addSinger(birds, shape, rng, {Species::Dove, 0.8, 0.35, {1.0, 2.0}, {6.0, 16.0}, 0.6});
    addNearReverb(birds, shape);
    addScaled(birds, place(shape, rng, {0.055, 0.1, 1.5, 0.1}), 1.0);
    narrowBass(birds, shape.sampleRate, 250.0, 0.75);
    return birds;
}

Stereo makeBirdsChirp(const LoopShape& shape, Rng& rng) {
    Stereo birds(shape.frames);
    addSinger(birds, shape, rng, {Species::Sparrow, -0.5, 1.0, {0.5, 2.0}, {2.0, 6.0}, 0.0});
    addSinger(birds, shape, rng, {Species::Sparrow, 0.4, 0.7, {0.6, 2.5}, {2.0, 7.0}, 0.1});
    addSinger(birds, shape, rng, {Species::Sparrow, 0.05, 0.5, {0.8, 3.0}, {3.0, 8.0}, 0.3});
    addSinger(birds, shape, rng, {Species::Sparrow, -0.8, 0.35, {1.0, 3.0}, {3.0, 9.0}, 0.5});
    addNearReverb(birds, shape);
    addScaled(birds, place(shape, rng, {0.04, 0.1, 0.3, 0.1}), 1.0);
    narrowBass(birds, shape.sampleRate, 250.0, 0.75);
    return birds;
}

Stereo makeForest(const LoopShape& shape, Rng& rng) {
    Stereo out = place(shape, rng, {0.1, 0.08, 0.7, 0.2});
    Stereo near(shape.frames);
    addSinger(near, shape, rng, {Species::Blackbird, 0.5, 0.3, {3.0, 8.0}, {6.0, 14.0}, 0.6});
    addSinger(near, shape, rng, {Species::Robin, -0.6, 0.2, {3.0, 7.0}, {8.0, 18.0}, 0.7});
    for (double t : poissonTimes(rng, shape.seconds(), 0.12)) {
        addCreak(near, shape, rng, t, logNormalGain(rng, 0.15, 4.0));
    }
    reverbLoop(near, shape.sampleRate, {0.7, 0.6, 1.0, 0.4, 0.8, 0.02});
    addScaled(out, near, 1.0);
    narrowBass(out, shape.sampleRate, 250.0, 0.75);
    return out;
}

} // namespace velkin::assetgen
