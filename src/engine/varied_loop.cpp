#include "engine/varied_loop.h"

#include "engine/clip.h"

#include <algorithm>
#include <cmath>

namespace velkin::engine {

namespace {

constexpr std::uint64_t kOne = std::uint64_t{1} << 32;
constexpr std::uint64_t kFraction = kOne - 1;
// A stretch lasts this long unless an event keeps it going: shorter than the two seconds
// over which a listener, or a measure, would recognise a passage heard before.
constexpr double kShortestStretchSeconds = 0.7;
constexpr double kLongestStretchSeconds = 1.6;
// Stretches that hold an event play up to this much faster or slower; in a loop with a
// shape, the stretches between events up to this much.
constexpr double kEventRateSpread = 0.10;
constexpr double kShapeRateSpread = 0.06;
// A passage played again differs in pace by at least this much from the times it was heard
// before, where the spread leaves room: at a percent or two it still matches what it was.
constexpr double kRepeatedPaceGap = 0.04;
// Paces drawn at random to find one far enough from those before.
constexpr int kPaceTries = 16;
// What counts as played lately: this share of the loop, and a margin before each stretch
// so that a cut does not land just ahead of something heard a moment ago.
constexpr double kRecentShare = 0.5;
constexpr std::uint32_t kMarginHops = 25;
// Hops to look on for a place to cut to that was not played lately, before taking the best
// place whatever it is.
constexpr std::uint32_t kSearchHops = 50;
constexpr std::size_t kBlockFrames = 256;
// The most places to cut to that a choice weighs at once.
constexpr std::size_t kMostTargets = 64;

std::uint64_t mixSeed(std::uint64_t seed) {
    // splitmix64: any seed, even 0, gives a well-mixed non-zero state.
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return z != 0 ? z : 1;
}

float sampleOf(const Clip& clip, std::size_t frame, int channel) {
    const std::size_t index =
        clip.channels == 1 ? frame : 2 * frame + static_cast<std::size_t>(channel);
    return fromSample16(clip.samples[index]);
}

// Catmull-Rom through four neighbouring samples, at `t` between the middle two.
float cubic(float before, float a, float b, float after, float t) {
    const float c1 = 0.5f * (b - before);
    const float c2 = before - 2.5f * a + 2.0f * b - 0.5f * after;
    const float c3 = 0.5f * (after - before) + 1.5f * (a - b);
    return ((c3 * t + c2) * t + c1) * t + a;
}

} // namespace

VariedLoop::VariedLoop(VariationSwitch vary, std::uint64_t seed)
    : vary_(std::move(vary)), seed_(seed) {}

void VariedLoop::begin(const Clip& clip, std::size_t start) noexcept {
    clip_ = &clip;
    loopFixed_ = static_cast<std::uint64_t>(clip.frames) << 32;
    state_ = State{};
    state_.rng = mixSeed(seed_);
    state_.head.at = static_cast<std::uint64_t>(start % clip.frames) << 32;
    state_.stretchFrom = static_cast<std::uint32_t>(hopOf(state_.head));
    if (varies()) {
        state_.untilCut = stretchLength();
    }
    initial_ = state_;
    read_ = 0;
    for (Snapshot& s : snapshots_) {
        s.read = kNever;
    }
}

bool VariedLoop::varies() const noexcept {
    return !clip_->map.empty() && vary_ != nullptr && vary_->load(std::memory_order_relaxed);
}

std::size_t VariedLoop::position() const noexcept {
    return static_cast<std::size_t>((state_.fading ? state_.incoming : state_.head).at >> 32);
}

std::size_t VariedLoop::hopOf(const Head& head) const noexcept {
    const std::size_t hopFrames = clip_->map.hopFrames();
    if (hopFrames == 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(head.at >> 32) / hopFrames, clip_->map.hops() - 1);
}

std::uint64_t VariedLoop::nextRandom() noexcept {
    // xorshift64*
    std::uint64_t x = state_.rng;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state_.rng = x;
    return x * 0x2545F4914F6CDD1DULL;
}

double VariedLoop::nextUniform() noexcept {
    return static_cast<double>(nextRandom() >> 11) * 0x1.0p-53;
}

std::uint64_t VariedLoop::stretchLength() noexcept {
    const double rate = clip_->map.sampleRate();
    const double seconds = kShortestStretchSeconds +
                           (kLongestStretchSeconds - kShortestStretchSeconds) * nextUniform();
    return static_cast<std::uint64_t>(seconds * rate);
}

std::uint64_t VariedLoop::framesToNextHop() const noexcept {
    const std::uint64_t hopFixed = static_cast<std::uint64_t>(clip_->map.hopFrames()) << 32;
    const std::uint64_t left = hopFixed - state_.head.at % hopFixed;
    return std::max<std::uint64_t>(1, (left + state_.head.step - 1) / state_.head.step);
}

void VariedLoop::read(float* stereo, std::size_t frames) noexcept {
    snapshots_[nextSnapshot_] = Snapshot{read_, state_};
    nextSnapshot_ = (nextSnapshot_ + 1) % kSnapshots;
    followSwitch();
    read_ += frames;
    while (frames > 0) {
        std::size_t n = std::min(frames, kBlockFrames);
        if (state_.fading) {
            n = std::min(n, clip_->map.fadeFrames() - state_.fadeDone);
        }
        if (state_.untilCut != kNever) {
            n = static_cast<std::size_t>(std::min<std::uint64_t>(n, state_.untilCut));
        }
        if (n == 0) {
            cutDue();
            continue;
        }
        if (state_.fading) {
            crossfade(stereo, n);
        } else {
            playOn(state_.head, stereo, n);
        }
        if (state_.untilCut != kNever) {
            state_.untilCut -= n;
        }
        stereo += 2 * n;
        frames -= n;
    }
}

void VariedLoop::followSwitch() noexcept {
    if (state_.fading) {
        return;
    }
    const bool vary = varies();
    if (vary && state_.untilCut == kNever) {
        state_.untilCut = stretchLength();
        state_.linear = false;
    } else if (!vary && state_.untilCut != kNever && state_.head.step == kOne) {
        // Already playing the loop straight: simply make no more cuts.
        state_.untilCut = kNever;
        state_.linear = false;
    }
}

void VariedLoop::playOn(Head& head, float* stereo, std::size_t frames) noexcept {
    const Clip& clip = *clip_;
    if (head.step == kOne && (head.at & kFraction) == 0) {
        std::size_t position = static_cast<std::size_t>(head.at >> 32);
        readLoop(clip, position, stereo, frames);
        head.at = static_cast<std::uint64_t>(position) << 32;
        return;
    }
    // Away from the loop's ends the four samples around the head are in place, which lets the
    // interpolation run without any test of where it is.
    const std::uint64_t clearFrom = kOne;
    const std::uint64_t clearTo = static_cast<std::uint64_t>(clip.frames - 2) << 32;
    std::size_t i = 0;
    while (i < frames) {
        if (clip.channels == 2 && head.at >= clearFrom && head.at < clearTo) {
            const auto clear =
                static_cast<std::size_t>((clearTo - head.at + head.step - 1) / head.step);
            const std::size_t run = std::min(frames - i, clear);
            interpolateStereo(clip.samples.data(), head, stereo + 2 * i, run);
            i += run;
            continue;
        }
        playOneAtTheEdge(head, stereo + 2 * i);
        ++i;
    }
}

void VariedLoop::interpolateStereo(const std::int16_t* samples, Head& head, float* stereo,
                                   std::size_t frames) noexcept {
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int16_t* s = samples + 2 * (head.at >> 32);
        const float t = static_cast<float>(head.at & kFraction) * 0x1.0p-32f;
        for (std::ptrdiff_t c = 0; c < 2; ++c) {
            stereo[2 * i + static_cast<std::size_t>(c)] =
                cubic(fromSample16(s[c - 2]), fromSample16(s[c]), fromSample16(s[c + 2]),
                      fromSample16(s[c + 4]), t);
        }
        head.at += head.step;
    }
}

void VariedLoop::playOneAtTheEdge(Head& head, float* stereo) noexcept {
    const Clip& clip = *clip_;
    const std::size_t last = clip.frames - 1;
    const auto at = static_cast<std::size_t>(head.at >> 32);
    const float t = static_cast<float>(head.at & kFraction) * 0x1.0p-32f;
    const std::size_t before = at == 0 ? last : at - 1;
    const std::size_t next = at == last ? 0 : at + 1;
    const std::size_t after = next == last ? 0 : next + 1;
    for (int c = 0; c < 2; ++c) {
        stereo[static_cast<std::size_t>(c)] =
            cubic(sampleOf(clip, before, c), sampleOf(clip, at, c), sampleOf(clip, next, c),
                  sampleOf(clip, after, c), t);
    }
    head.at += head.step;
    if (head.at >= loopFixed_) {
        head.at -= loopFixed_;
    }
}

void VariedLoop::crossfade(float* stereo, std::size_t frames) noexcept {
    playOn(state_.head, stereo, frames);
    playOn(state_.incoming, scratch_.data(), frames);
    const auto fadeIn = clip_->map.fadeIn();
    const std::size_t fade = fadeIn.size();
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t k = state_.fadeDone + i;
        const float in = fadeIn[k];
        const float out = fadeIn[fade - 1 - k];
        stereo[2 * i] = out * stereo[2 * i] + in * scratch_[2 * i];
        stereo[2 * i + 1] = out * stereo[2 * i + 1] + in * scratch_[2 * i + 1];
    }
    state_.fadeDone += frames;
    if (state_.fadeDone == fade) {
        state_.head = state_.incoming;
        state_.fading = false;
    }
}

void VariedLoop::cutDue() noexcept {
    if (!varies()) {
        settleToExactLoop();
        return;
    }
    const LoopMap& map = clip_->map;
    const std::size_t hop = hopOf(state_.head);
    if (!map.cuttable(hop) || map.targets(hop).empty()) {
        // Something is under way: play on until it is over.
        state_.untilCut = framesToNextHop();
        return;
    }
    const std::uint32_t target = pickTarget(hop);
    if (target == LoopMap::kNoTarget) {
        ++state_.searched;
        state_.untilCut = framesToNextHop();
        return;
    }
    stretches_[state_.stretchesMade % kStretches] =
        Stretch{state_.stretchFrom,
                static_cast<std::uint32_t>((hop + map.hops() - state_.stretchFrom) % map.hops()),
                state_.head.step};
    ++state_.stretchesMade;
    startStretch(target);
}

std::uint32_t VariedLoop::pickTarget(std::size_t hop) noexcept {
    const LoopMap& map = clip_->map;
    const auto targets = map.targets(hop);
    std::array<std::uint32_t, kMostTargets> fresh{};
    std::size_t count = 0;
    std::uint32_t leastRecent = targets.front();
    std::uint64_t oldest = 0;
    for (const std::uint32_t target : targets) {
        const std::uint64_t age = stretchesSinceHeard(target, hop);
        if (age == kNever) {
            if (count < fresh.size()) {
                fresh[count++] = target;
            }
        } else if (age > oldest) {
            oldest = age;
            leastRecent = target;
        }
    }
    if (count == 0) {
        // Everything that sounds like here was heard lately: look on a little, then go where
        // it was heard longest ago.
        return state_.searched < kSearchHops ? LoopMap::kNoTarget : leastRecent;
    }
    const std::uint32_t target = fresh[static_cast<std::size_t>(nextRandom() % count)];
    // A step to a hop with more neighbours than here is taken only in proportion, so that the
    // walk stays as long at a rare moment of the loop (a swell's top, a deep lull) as the loop
    // does; not taken, the voice plays on and tries again a hop later.
    const double here = static_cast<double>(targets.size());
    const double there = static_cast<double>(map.targets(target).size());
    if (there > here && nextUniform() * there >= here && state_.searched < kSearchHops) {
        return LoopMap::kNoTarget;
    }
    return target;
}

std::size_t VariedLoop::hopsAhead(std::size_t from, std::size_t to) const noexcept {
    const std::size_t hops = clip_->map.hops();
    return (to + hops - from) % hops;
}

std::size_t VariedLoop::startWithMargin(std::uint32_t from) const noexcept {
    const std::size_t hops = clip_->map.hops();
    return (from + hops - kMarginHops) % hops;
}

std::uint64_t VariedLoop::stretchesSinceHeard(std::uint32_t target,
                                              std::size_t hop) const noexcept {
    const std::size_t hops = clip_->map.hops();
    const auto heard = [this, target](std::uint32_t from, std::size_t length) {
        return hopsAhead(startWithMargin(from), target) <= length + kMarginHops;
    };
    const auto current = static_cast<std::uint32_t>((hop + hops - state_.stretchFrom) % hops);
    if (heard(state_.stretchFrom, current)) {
        return 0;
    }
    const auto budget = static_cast<std::size_t>(kRecentShare * static_cast<double>(hops));
    std::size_t covered = current;
    std::uint64_t age = kNever;
    visitRecentStretches([&](const Stretch& s, std::uint64_t ago) {
        if (covered >= budget) {
            return true;
        }
        if (heard(s.from, s.hops)) {
            age = ago;
            return true;
        }
        covered += s.hops;
        return false;
    });
    return age;
}

void VariedLoop::startStretch(std::uint32_t target) noexcept {
    const LoopMap& map = clip_->map;
    state_.untilCut = stretchLength();
    // A stretch that holds an event plays it a little faster or slower than it was recorded.
    const auto hopsAhead = static_cast<std::size_t>(state_.untilCut / map.hopFrames()) + 1;
    bool eventful = false;
    for (std::size_t k = 0; k <= hopsAhead && !eventful; ++k) {
        eventful = map.eventful((target + k) % map.hops());
    }
    const double spread = eventful ? kEventRateSpread : map.shaped() ? kShapeRateSpread : 0.0;
    const double rate = spread > 0.0 ? paceFor(target, hopsAhead, spread) : 1.0;
    state_.incoming.at = static_cast<std::uint64_t>(target) * map.hopFrames() << 32;
    state_.incoming.step =
        static_cast<std::uint64_t>(std::llround(rate * static_cast<double>(kOne)));
    state_.fading = true;
    state_.fadeDone = 0;
    state_.stretchFrom = target;
    state_.searched = 0;
    state_.linear = false;
    ++state_.cuts;
}

double VariedLoop::paceFor(std::uint32_t target, std::size_t length, double spread) noexcept {
    // The paces of the stretches played lately that overlap the `length` hops from `target`.
    std::array<double, 4> before{};
    std::size_t count = 0;
    visitRecentStretches([&](const Stretch& s, std::uint64_t) {
        const std::size_t start = startWithMargin(s.from);
        if (hopsAhead(start, target) <= s.hops + 2 * kMarginHops ||
            hopsAhead(target, start) <= length) {
            before[count++] = static_cast<double>(s.step) / static_cast<double>(kOne);
        }
        return count == before.size();
    });
    double best = 1.0;
    double bestGap = -1.0;
    for (int tries = 0; tries < kPaceTries; ++tries) {
        const double pace = 1.0 + spread * (2.0 * nextUniform() - 1.0);
        double gap = 2.0 * spread;
        for (std::size_t i = 0; i < count; ++i) {
            gap = std::min(gap, std::abs(pace - before[i]));
        }
        if (gap > bestGap) {
            best = pace;
            bestGap = gap;
        }
        if (gap >= kRepeatedPaceGap) {
            break;
        }
    }
    return best;
}

void VariedLoop::settleToExactLoop() noexcept {
    // The cut falls between events, where a change of pace to the loop's own is not heard; the
    // position keeps on, to the nearest frame.
    Head& head = state_.head;
    head.at = ((head.at + kOne / 2) & ~kFraction) % loopFixed_;
    head.step = kOne;
    state_.untilCut = kNever;
    state_.linear = false;
}

bool VariedLoop::canRewind(std::size_t frames) const noexcept {
    if (frames == 0) {
        return true;
    }
    if (frames > read_) {
        // Before this loop began: only while it has played straight on since.
        return state_.linear;
    }
    return findSnapshot(read_ - frames) != nullptr;
}

const VariedLoop::Snapshot* VariedLoop::findSnapshot(std::uint64_t read) const noexcept {
    for (const Snapshot& s : snapshots_) {
        if (s.read == read) {
            return &s;
        }
    }
    return nullptr;
}

void VariedLoop::rewind(std::size_t frames) noexcept {
    if (frames == 0) {
        return;
    }
    if (frames > read_) {
        rewindBeforeStart(frames - read_);
        return;
    }
    const std::uint64_t to = read_ - frames;
    state_ = findSnapshot(to)->state;
    read_ = to;
    // What came after is to be made again; it may be made differently if the switch moved.
    for (Snapshot& s : snapshots_) {
        if (s.read != kNever && s.read >= to) {
            s.read = kNever;
        }
    }
}

void VariedLoop::rewindBeforeStart(std::uint64_t extra) noexcept {
    state_ = initial_;
    const std::uint64_t back = (extra % clip_->frames) << 32;
    state_.head.at = (state_.head.at + loopFixed_ - back) % loopFixed_;
    if (state_.untilCut != kNever) {
        state_.untilCut += extra;
    }
    state_.stretchFrom = static_cast<std::uint32_t>(hopOf(state_.head));
    initial_ = state_;
    read_ = 0;
    for (Snapshot& s : snapshots_) {
        s.read = kNever;
    }
}

} // namespace velkin::engine
