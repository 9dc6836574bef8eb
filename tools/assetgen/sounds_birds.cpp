// Birdsong and the forest. Birds sing over the sound of the place they sing in: leaves moving in
// the breeze, the low rush of air and birds further off, never silence. The forest is mostly that
// place, with the wind in the trees, a few birds in the distance and a branch creaking now and
// then. Measured against real recordings of woods and birdsong, such a place moves band by band,
// its countless leaves each on their own, and never swells and flickers all at once; its low rush
// of air carries much of its energy; and the close birds are heard through the wood's echoes.
#include "banded.h"
#include "birdsong.h"
#include "recipes.h"
#include "scatter.h"

#include <algorithm>
#include <cmath>

namespace velkin::assetgen {

namespace {

struct Place {
    double leavesFromHz;
    double leaves;
    double leavesTiltDbPerOctave;
    Scale leavesWander[2]; // each band's own swell, over seconds and quicker
    double leavesFlickerHz;
    double leavesFlickerFloor;
    double air;
    double distantBirdsPerSecond;
    double distantBirds;
};

// Leaves: a broad high rustle of countless leaves, each band of it swelling and flickering on its
// own; a breeze moves the whole tree only slowly.
Stereo leaves(const LoopShape& shape, Rng& rng, const Place& p) {
    const Mono breeze = multiScaleLevel(shape, rng, {{6.0, 0.25}});
    Stereo rustle =
        bandedNoise(shape, rng,
                    {p.leavesFromHz,
                     12000.0,
                     static_cast<int>(std::lround(std::log2(12000.0 / p.leavesFromHz) / 0.4)),
                     p.leavesTiltDbPerOctave,
                     {p.leavesWander[0], p.leavesWander[1]},
                     p.leavesFlickerHz,
                     p.leavesFlickerFloor,
                     0.8});
    multiply(rustle, breeze);
    return rustle;
}

// The low rush of moving air that every outdoor recording carries, common to both microphones.
Stereo air(const LoopShape& shape, Rng& rng) {
    Stereo low = lowRumble(shape, rng, 220.0, 0.3);
    multiply(low, multiScaleLevel(shape, rng, {{4.0, 0.3}}));
    return low;
}

Stereo place(const LoopShape& shape, Rng& rng, const Place& p) {
    Stereo out = leaves(shape, rng, p);
    scale(out, p.leaves);
    addScaled(out, air(shape, rng), p.air);
    Stereo distant(shape.frames);
    addDistantBirds(distant, shape, rng, p.distantBirdsPerSecond, p.distantBirds);
    reverbLoop(distant, shape.sampleRate, {0.85, 0.6, 1.0, 0.6, 0.5, 0.03});
    addScaled(out, distant, 1.0);
    return out;
}

// A place for birdsong: leaves and the chorus around over a strong low rush of air, the whole
// spectrum filled, flickering quickly.
Place songPlace(double leaves, double distantBirdsPerSecond) {
    return {.leavesFromHz = 300.0,
            .leaves = leaves,
            .leavesTiltDbPerOctave = 0.64,
            .leavesWander = {{3.0, 0.135}, {1.0, 0.033}},
            .leavesFlickerHz = 11.0,
            .leavesFlickerFloor = 0.67,
            .air = 0.21,
            .distantBirdsPerSecond = distantBirdsPerSecond,
            .distantBirds = 0.09};
}

// Close birds among trees: a short, fairly wet open-air reverb.
void addNearReverb(Stereo& birds, const LoopShape& shape, double wet) {
    reverbLoop(birds, shape.sampleRate, {0.7, 0.7, 1.0, wet, 1.0, 0.01});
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
    addSinger(birds, shape, rng,
              {Species::Blackbird, -0.45, 1.15, {1.0, 3.0}, {2.0, 6.0}, 0.1, 11000.0});
    addSinger(birds, shape, rng,
              {Species::Chaffinch, 0.55, 0.2, {2.0, 5.0}, {4.0, 10.0}, 0.3, 11000.0});
    addSinger(birds, shape, rng,
              {Species::Wren, 0.25, 0.32, {2.0, 5.0}, {5.0, 14.0}, 0.4, 11000.0});
    addSinger(birds, shape, rng,
              {Species::Robin, -0.15, 0.27, {1.0, 3.0}, {4.0, 10.0}, 0.2, 11000.0});
    addSinger(birds, shape, rng,
              {Species::Warbler, 0.1, 0.31, {0.5, 2.0}, {3.0, 9.0}, 0.3, 11000.0});
    addSinger(birds, shape, rng,
              {Species::Calls, -0.7, 0.36, {1.0, 4.0}, {2.0, 6.0}, 0.2, 11000.0});
    addNearReverb(birds, shape, 0.25);
    addScaled(birds, place(shape, rng, songPlace(0.062, 1.85)), 1.0);
    narrowBass(birds, shape.sampleRate, 250.0, 0.75);
    return birds;
}

// House sparrows chirping close by: their cheeps dull and echoing among walls and hedges.
Stereo makeBirdsChirp(const LoopShape& shape, Rng& rng) {
    Stereo birds(shape.frames);
    addSinger(birds, shape, rng,
              {Species::Sparrow, -0.5, 1.0, {0.5, 2.0}, {2.0, 6.0}, 0.0, 5000.0});
    addSinger(birds, shape, rng, {Species::Sparrow, 0.4, 0.7, {0.6, 2.5}, {2.0, 7.0}, 0.1, 5000.0});
    addSinger(birds, shape, rng,
              {Species::Sparrow, 0.05, 0.5, {0.8, 3.0}, {3.0, 8.0}, 0.3, 5000.0});
    addSinger(birds, shape, rng,
              {Species::Sparrow, -0.8, 0.35, {1.0, 3.0}, {3.0, 9.0}, 0.5, 5000.0});
    addNearReverb(birds, shape, 0.45);
    addScaled(birds, place(shape, rng, songPlace(0.045, 0.37)), 1.0);
    narrowBass(birds, shape.sampleRate, 250.0, 0.75);
    return birds;
}

Stereo makeForest(const LoopShape& shape, Rng& rng) {
    Stereo out = place(shape, rng,
                       {.leavesFromHz = 700.0,
                        .leaves = 0.1,
                        .leavesTiltDbPerOctave = -1.0,
                        .leavesWander = {{3.0, 0.2}, {1.0, 0.15}},
                        .leavesFlickerHz = 8.0,
                        .leavesFlickerFloor = 0.7,
                        .air = 0.08,
                        .distantBirdsPerSecond = 0.7,
                        .distantBirds = 0.2});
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
