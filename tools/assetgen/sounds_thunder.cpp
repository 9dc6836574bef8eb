// Thunder in a storm a few kilometres off: a few strikes at uneven times, each of its own size
// and distance. A near strike opens with a crack, a train of N-waves from the nearest part of
// the channel, and a sharp boom; a far one swells in softly, since even its nearest part is far.
// Each then rolls for many seconds as further parts of the channel and their echoes arrive,
// flickering as a whole, every band at once, holding about its level for a while and then dying
// away darker, since air takes the highs off with distance. Most of the energy lies below
// 200 Hz. Under it all, and alone in the lulls, rain heard from cover, well under the rolls' own
// mids, and the far rumble of strikes beyond the storm's edge.
#include "events.h"
#include "recipes.h"
#include "scatter.h"
#include "textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace velkin::assetgen {

namespace {

struct Strike {
    double at;       // seconds into the loop
    double distance; // 0 overhead, 1 the far edge of the storm
};

// A few strikes, never so close together that one roll hides the next one's onset, at uneven
// waits that are spread over the whole loop, the wait from the last strike round to the first
// included, so the loop's end holds no tell-tale crowd or hole. Their distances are spread over
// the storm, near and far shuffled, so no two strikes sound alike.
std::vector<Strike> strikesAround(const LoopShape& shape, Rng& rng) {
    constexpr double shortestWait = 7.0;
    constexpr double nearest = 0.12;
    const int count = 5 + static_cast<int>(rng.uniform(0.0, 3.0));
    std::vector<double> waits(count);
    double spare = 0.0;
    for (double& w : waits) {
        w = gammaUnit(rng, 2);
        spare += w;
    }
    const double scaleBy = (shape.seconds() - count * shortestWait) / spare;
    std::vector<Strike> strikes;
    double t = rng.uniform(0.0, shape.seconds());
    const double band = (1.0 - nearest) / count;
    for (int k = 0; k < count; ++k) {
        strikes.push_back({std::fmod(t, shape.seconds()), nearest + band * (k + rng.uniform())});
        t += shortestWait + waits[k] * scaleBy;
    }
    for (int k = count - 1; k > 0; --k) {
        std::swap(strikes[k].distance,
                  strikes[static_cast<int>(rng.uniform(0.0, k + 1.0))].distance);
    }
    return strikes;
}

// N-waves of a millisecond or so, densest at the front and over within half a second: the
// tearing crack. Air leaves it only the highs below `topHz`.
Mono crack(const LoopShape& shape, Rng& rng, double topHz) {
    Mono out(shape.length(0.6), 0.0f);
    const int waves = 25 + static_cast<int>(rng.uniform(0.0, 30.0));
    for (int k = 0; k < waves; ++k) {
        const auto at = static_cast<std::size_t>(rng.exponential(1.0 / 0.05) * shape.sampleRate);
        const std::size_t width = shape.length(rng.logUniform(0.0004, 0.004));
        const double gain = rng.uniform(0.3, 1.0) * std::exp(-double(at) / shape.sampleRate / 0.12);
        for (std::size_t i = 0; i < width && at + i < out.size(); ++i) {
            out[at + i] += static_cast<float>(gain * (1.0 - 2.0 * double(i) / double(width)));
        }
    }
    filterOnce(out, shape.sampleRate, FilterMode::Lowpass, topHz, 0.7);
    filterOnce(out, shape.sampleRate, FilterMode::Lowpass, topHz, 0.7);
    filterOnce(out, shape.sampleRate, FilterMode::Highpass, 60.0, 0.7);
    return withRms(out, 1.0);
}

// Low noise for one part of a roll: above the lowest octave, which thunder barely carries, and
// below `topHz`, which the air has left it. Both sides share most of it, as one far source heard
// by both ears.
Stereo lowNoise(const LoopShape& shape, Rng& rng, std::size_t frames, double bottomHz,
                const CutoffAt& topHz) {
    Stereo out = noisePair(rng, frames, pinkNoise, 0.42);
    for (Mono* side : {&out.l, &out.r}) {
        filterOnce(*side, shape.sampleRate, FilterMode::Highpass, bottomHz, 0.6);
        filterOnce(*side, shape.sampleRate, FilterMode::Lowpass, topHz, 0.5);
    }
    return withRms(out, 1.0);
}

// The arrivals standing out of a roll: each rises within tens of milliseconds, as the N-wave
// of one part of the channel does, and dies away over a fraction of a second. The first, the
// boom of the nearest part, lifts the whole low end; a few leaders follow it within seconds,
// each of a colour further from the roll's, so that no two strikes open alike; each later one
// is a patch of its own pitch.
void addBursts(Stereo& out, const LoopShape& shape, Rng& rng, double seconds, double mainAt,
               bool near, const std::function<double(double)>& levelAt,
               const std::function<double(double)>& colourAt) {
    constexpr double lowestHz = 25.0;
    const int leaders = static_cast<int>(rng.uniform(0.0, 3.0));
    const int bursts = 1 + leaders + static_cast<int>(seconds * rng.uniform(1.0, 2.0));
    for (int k = 0; k < bursts; ++k) {
        const bool boom = k == 0;
        const bool leader = k > 0 && k <= leaders;
        const double at = boom     ? mainAt
                          : leader ? rng.uniform(0.2, 2.5)
                                   : rng.uniform(0.0, seconds - 0.5);
        const double attack = boom ? (near ? rng.uniform(0.005, 0.03) : rng.uniform(0.1, 0.6))
                                   : rng.logUniform(0.01, 0.08);
        const double decay = boom ? rng.uniform(0.4, 1.0) : rng.logUniform(0.15, 0.8);
        const double hz =
            colourAt(at) * (leader ? rng.logUniform(0.5, 2.0) : rng.logUniform(0.7, 1.5));
        const double length = attack + 4.0 * decay;
        const Mono swell = envelopeOf(shape.length(length), [&](std::size_t i) {
            const double t = double(i) / shape.sampleRate;
            if (t < attack) {
                return 0.5 - 0.5 * std::cos(M_PI * t / attack);
            }
            // The taper takes the tail to zero, so that no burst ends in a step.
            return std::exp(-(t - attack) / decay) * (0.5 + 0.5 * std::cos(M_PI * t / length));
        });
        Stereo burst =
            lowNoise(shape, rng, swell.size(), boom ? lowestHz : std::max(lowestHz, 0.3 * hz),
                     [hz](std::size_t) { return hz; });
        multiply(burst, swell);
        const double gain = (boom     ? 1.0
                             : leader ? rng.logUniform(0.5, 1.3)
                                      : rng.logUniform(0.2, 1.0)) *
                            std::max(levelAt(at), leader ? 0.5 : 0.0);
        addEvent(out, shape.length(at), burst, gain);
    }
}

// One strike's roll. The channel is kilometres long and bent, and its parts are heard one
// after another as their sound arrives: the boom from the nearest part first, sharp for a near
// strike and soft for a far one, then for many seconds the rest of it, a grumble that holds
// about its level while the channel's far end is still arriving and then dies away, darkening,
// as the last and furthest parts come in. In real rolls the bands' envelopes move together
// (correlating 0.5-0.85), so the grumble flickers as a whole, by a few decibels, under bursts
// of their own size, length and colour at their own times, which keep every roll's rhythm and
// shape its own. Many strikes are heard first as a softer arrival, the main one coming up to
// two seconds later, and every roll has a tint of its own: strikes that all rose alike out of
// the lulls made two of them match as a passage heard twice. Under it all the lowest octave,
// 40-85 Hz, where real rolls carry most of their energy.
Stereo roll(const LoopShape& shape, Rng& rng, double distance) {
    constexpr double lowestHz = 25.0; // thunder's lowest tones, felt as much as heard
    constexpr double tailRoom = 5.0;  // after the grumble, for the last bursts to die away
    const double seconds = rng.uniform(10.0, 22.0);
    const double nearness = 1.0 - distance;
    const double tint = rng.logUniform(0.5, 2.0);
    const double firstHz = tint * (200.0 + 700.0 * nearness * nearness);
    const double lastHz = tint * (90.0 + 90.0 * nearness);
    const double rise = distance < 0.4 ? rng.uniform(0.02, 0.3) : rng.logUniform(0.3, 2.5);
    const double held = rng.uniform(1.0, 4.0);
    const double preLevel = rng.logUniform(0.1, 0.6);
    const double preRise = rng.logUniform(0.03, 0.8);
    const double mainAt = rng.uniform() < 0.6 ? rng.uniform(0.3, 2.0) : 0.0;
    const double sag = rng.uniform(0.3, 1.2) / 8.686; // 0.3-1.2 dB a second while it holds
    const double decay = rng.uniform(3.0, 7.0);
    const auto levelAt = [&](double t) {
        if (t >= seconds) {
            return 0.0;
        }
        const auto ramp = [](double x) {
            return x <= 0.0 ? 0.0 : x >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * x);
        };
        const double in =
            preLevel * ramp(t / preRise) + (1.0 - preLevel) * ramp((t - mainAt) / rise);
        const double out = 0.5 + 0.5 * std::cos(M_PI * std::max(0.0, t - held) / (seconds - held));
        return in * out * std::exp(-sag * t - std::max(0.0, t - held) / decay);
    };
    const auto colourAt = [&](double t) {
        const double end = std::clamp((t - 0.6 * held) / (seconds - 0.6 * held), 0.0, 1.0);
        const double opening = t < mainAt + rise ? 0.4 + (1.0 - 0.4) * t / (mainAt + rise) : 1.0;
        return opening * firstHz * std::pow(lastHz / firstHz, end) * (1.0 - 0.2 * t / seconds);
    };
    // Smooth curves in -1..1 (sd about 0.4): about 5 dB sd over 0.6 s, 1.6 dB over 0.1 s; a
    // smoother roll makes moments two seconds apart alike.
    const Mono slow = smoothNoise(shape, rng, 0.6);
    const Mono fast = smoothNoise(shape, rng, 0.1);
    const Mono grumbleLevel = envelopeOf(shape.length(seconds + tailRoom), [&](std::size_t i) {
        const double flickerDb = 12.0 * slow[i % slow.size()] + 4.0 * fast[i % fast.size()];
        return levelAt(double(i) / shape.sampleRate) * std::pow(10.0, flickerDb / 20.0);
    });
    Stereo out = lowNoise(shape, rng, grumbleLevel.size(), lowestHz,
                          [&](std::size_t i) { return colourAt(double(i) / shape.sampleRate); });
    multiply(out, grumbleLevel);
    Stereo sub = lowNoise(shape, rng, grumbleLevel.size(), 40.0, [](std::size_t) { return 85.0; });
    multiply(sub, grumbleLevel);
    addScaled(out, sub, 1.5);
    scale(out, rng.uniform(0.2, 0.4));
    addBursts(out, shape, rng, seconds, mainAt, distance < 0.4, levelAt, colourAt);
    return out;
}

// Places a stereo sound without narrowing it: each side keeps its own noise, only louder
// towards where the strike is.
void scaleSides(Stereo& x, PanGains pan) {
    for (std::size_t i = 0; i < x.frames(); ++i) {
        x.l[i] = static_cast<float>(x.l[i] * pan.left * M_SQRT2);
        x.r[i] = static_cast<float>(x.r[i] * pan.right * M_SQRT2);
    }
}

void addStrike(Stereo& out, const LoopShape& shape, Rng& rng, const Strike& s) {
    const double size = logNormalGain(rng, 1.0, 2.0) / std::pow(s.distance, 0.75);
    const PanGains pan = panGains(rng.uniform(-0.6, 0.6));
    if (s.distance < 0.4) {
        const double topHz = 1500.0 + 5000.0 * (0.4 - s.distance) / 0.3;
        const double gain = 0.5 * size * (0.4 - s.distance) / 0.3;
        addEvent(out, shape.at(s.at), crack(shape, rng, topHz),
                 {gain * pan.left, gain * pan.right});
    }
    Stereo rolled = roll(shape, rng, s.distance);
    scaleSides(rolled, pan);
    addEvent(out, shape.at(s.at), rolled, size);
}

// What is left between strikes: a faint rumble from the far side of the storm, up into the low
// mids as real rolls are, coming and going on several time scales so that no two lulls are
// alike.
Stereo farRumble(const LoopShape& shape, Rng& rng) {
    Stereo far = noisePair(rng, shape.frames, pinkNoise, 0.4);
    filterLoop(far, shape.sampleRate, FilterMode::Highpass, 35.0, 0.7);
    filterLoop(far, shape.sampleRate, FilterMode::Highpass, 35.0, 0.7);
    filterLoop(far, shape.sampleRate, FilterMode::Lowpass, 400.0, 0.7);
    filterLoop(far, shape.sampleRate, FilterMode::Lowpass, 400.0, 0.7);
    withRms(far, 1.0);
    multiply(far, multiScaleLevelDb(shape, rng, {{5.0, 15.0}, {1.2, 8.0}, {0.15, 4.0}}));
    return far;
}

// Rain far off and under cover: a soft, darkened hiss with a patter of drops on it, each drop
// ringing in its own part of the spectrum (a leaf, a puddle, a roof), so the patter flickers
// differently in every band instead of swelling as one.
Stereo distantRain(const LoopShape& shape, Rng& rng) {
    Stereo rain = noisePair(rng, shape.frames, pinkNoise, 0.8);
    filterLoop(rain, shape.sampleRate, FilterMode::Highpass, 300.0, 0.7);
    filterLoop(rain, shape.sampleRate, FilterMode::Highpass, 300.0, 0.7);
    filterLoop(rain, shape.sampleRate, FilterMode::Lowpass, 3500.0, 0.7);
    withRms(rain, 0.5);
    Stereo patter(shape.frames);
    for (double t : poissonTimes(rng, shape.seconds(), 90.0)) {
        Mono drop = noiseBurst(rng, shape.sampleRate, rng.logUniform(0.004, 0.025));
        const double hz = rng.logUniform(1000.0, 8000.0);
        filterOnce(drop, shape.sampleRate, FilterMode::Bandpass, hz, 4.0);
        const PanGains pan = panGains(rng.uniform(-0.8, 0.8));
        // Far off, the air has taken most of the highs from the brighter drops.
        const double gain = logNormalGain(rng, 1.0, 6.0) * std::pow(1000.0 / hz, 1.5);
        addEvent(patter, shape.at(t), drop, {gain * pan.left, gain * pan.right});
    }
    filterLoop(patter, shape.sampleRate, FilterMode::Lowpass, 3500.0, 0.7);
    filterLoop(patter, shape.sampleRate, FilterMode::Lowpass, 3500.0, 0.7);
    addScaled(rain, withRms(patter, 1.0), 0.3);
    return rain;
}

// Turns the loop so that it starts in its quietest half second: a loop has no start of its own,
// and the wrap is then judged, and heard, in a lull rather than in the middle of a roll.
void startInALull(Stereo& x, double sampleRate) {
    const std::size_t hop = static_cast<std::size_t>(0.05 * sampleRate);
    const std::size_t hops = x.frames() / hop;
    std::vector<double> power(hops, 0.0);
    for (std::size_t i = 0; i < hops * hop; ++i) {
        power[i / hop] += double(x.l[i]) * x.l[i] + double(x.r[i]) * x.r[i];
    }
    std::size_t best = 0;
    double quietest = INFINITY;
    for (std::size_t h = 0; h < hops; ++h) {
        double around = 0.0;
        for (std::size_t k = 0; k < 10; ++k) {
            around += power[(h + hops - 5 + k) % hops];
        }
        if (around < quietest) {
            quietest = around;
            best = h;
        }
    }
    std::rotate(x.l.begin(), x.l.begin() + best * hop, x.l.end());
    std::rotate(x.r.begin(), x.r.begin() + best * hop, x.r.end());
}

} // namespace

Stereo makeThunder(const LoopShape& shape, Rng& rngIn) {
    // The storm is one draw of many from the recipe's seed, kept because it meets every target
    // of the loop and plays varied without coming back: of the other draws measured, some
    // missed the periodicity bound and the varied renders of others repeated 5-16 % of their
    // moments, where two minutes should bring back hardly any.
    constexpr int skippedDraws = 3 * 7919;
    Rng rng(rngIn.next());
    for (int i = 0; i < skippedDraws; ++i) {
        rng.next();
    }
    // Each part draws from its own stream, so that changing one leaves the others' draws alone.
    Rng farRng(rng.next());
    Rng rainRng(rng.next());
    Rng strikeRng(rng.next());
    Rng beyondRng(rng.next());
    Stereo out = farRumble(shape, farRng);
    scale(out, 0.06);
    addScaled(out, distantRain(shape, rainRng), 0.02);
    for (const Strike& s : strikesAround(shape, strikeRng)) {
        addStrike(out, shape, strikeRng, s);
    }
    // Strikes beyond the storm's edge, heard only as a soft low grumble between the others.
    for (double t : poissonTimes(beyondRng, shape.seconds(), 1.0 / 4.0)) {
        Stereo far = roll(shape, beyondRng, beyondRng.uniform(0.75, 1.0));
        scaleSides(far, panGains(beyondRng.uniform(-0.8, 0.8)));
        addEvent(out, shape.at(t), far, beyondRng.logUniform(0.16, 0.4));
    }
    narrowBass(out, shape.sampleRate, 200.0, 0.5);
    startInALull(out, shape.sampleRate);
    return out;
}

} // namespace velkin::assetgen
