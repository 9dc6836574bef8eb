#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace velkin::engine {

struct Clip;

// Whether voices vary their loops; one per engine, read by every voice on the audio thread.
using VariationSwitch = std::shared_ptr<const std::atomic<bool>>;

// Plays a clip as an endless stream that never repeats: stretches of a second or so, each
// leaving at a hop where nothing is under way for a place elsewhere in the loop that sounds
// like the place it leaves (the clip's map says which), crossfaded at equal power, never back
// into what it played in the last half of a loop's length; a stretch that holds an event
// through to its end runs on until the event is over, and plays up to a tenth faster or
// slower, so that a drip, a crack or a chirp heard again is not the same; in a loop with a
// shape (waves, phrases) every stretch changes its pace a little, and a passage heard again
// never comes at the pace it had the times before. With the switch
// off, or a clip too short to map, it plays the clip as an exact loop.
//
// All of it runs on the audio thread: no locks, no allocation. What it does next depends only
// on its state, its seed and the switch, so a voice sent back by rewind() plays the same again.
class VariedLoop {
  public:
    // Control side.
    VariedLoop(VariationSwitch vary, std::uint64_t seed);

    // Any one thread, before the first read: plays `clip`, which must outlive this, from loop
    // position `start`. Allocates nothing, so a stream can take up its clip on the audio thread.
    void begin(const Clip& clip, std::size_t start) noexcept;

    // Audio thread, once begun.
    void read(float* stereo, std::size_t frames) noexcept;
    bool canRewind(std::size_t frames) const noexcept;
    void rewind(std::size_t frames) noexcept;

    // Where in the loop the voice now plays (the stretch faded to, in a crossfade).
    std::size_t position() const noexcept;
    // Cuts made so far, less those rewound (tests and figures).
    std::uint64_t cuts() const noexcept { return state_.cuts; }

    std::size_t memoryBytes() const { return sizeof(*this); }

  private:
    // A read position in the clip, 32.32 fixed point, and how far it moves per output frame.
    struct Head {
        std::uint64_t at = 0;
        std::uint64_t step = std::uint64_t{1} << 32;
    };
    // The stretches played lately, in hops of the clip's map.
    struct Stretch {
        std::uint32_t from = 0;
        std::uint32_t hops = 0;
        std::uint64_t step = std::uint64_t{1} << 32;
    };
    static constexpr std::size_t kStretches = 256;
    static constexpr std::uint64_t kNever = UINT64_MAX;
    // Everything a rewind must restore, small enough to copy at every read.
    struct State {
        Head head;
        Head incoming;
        std::size_t fadeDone = 0;
        bool fading = false;
        std::uint64_t untilCut = kNever;
        std::uint32_t stretchFrom = 0;
        std::uint32_t searched = 0;
        std::uint64_t stretchesMade = 0;
        std::uint64_t cuts = 0;
        std::uint64_t rng = 0;
        // Played straight on since the loop began: no cut, no change of the switch.
        bool linear = true;
    };
    struct Snapshot {
        std::uint64_t read = kNever;
        State state;
    };
    static constexpr std::size_t kSnapshots = 256;

    bool varies() const noexcept;
    void followSwitch() noexcept;
    void playOn(Head& head, float* stereo, std::size_t frames) noexcept;
    static void interpolateStereo(const std::int16_t* samples, Head& head, float* stereo,
                                  std::size_t frames) noexcept;
    void playOneAtTheEdge(Head& head, float* stereo) noexcept;
    void crossfade(float* stereo, std::size_t frames) noexcept;
    void cutDue() noexcept;
    // The stretches that count as played lately, newest first: `visit(stretch, stretchesAgo)`
    // returns true to stop.
    template <typename Visit> void visitRecentStretches(Visit&& visit) const noexcept {
        const std::uint64_t made = state_.stretchesMade;
        const std::uint64_t oldest = made - std::min<std::uint64_t>(made, kStretches / 2);
        for (std::uint64_t k = made; k > oldest; --k) {
            if (visit(stretches_[(k - 1) % kStretches], made - k + 1)) {
                return;
            }
        }
    }
    // Hops from `from` on to `to`, around the loop.
    std::size_t hopsAhead(std::size_t from, std::size_t to) const noexcept;
    // Where what counts as heard of a stretch played from `from` begins: a margin before it.
    std::size_t startWithMargin(std::uint32_t from) const noexcept;
    // How many stretches ago `target` was heard, within what counts as lately; kNever if not.
    std::uint64_t stretchesSinceHeard(std::uint32_t target, std::size_t hop) const noexcept;
    std::uint32_t pickTarget(std::size_t hop) noexcept;
    void startStretch(std::uint32_t target) noexcept;
    double paceFor(std::uint32_t target, std::size_t length, double spread) noexcept;
    void settleToExactLoop() noexcept;
    std::uint64_t nextRandom() noexcept;
    double nextUniform() noexcept;
    std::uint64_t stretchLength() noexcept;
    std::uint64_t framesToNextHop() const noexcept;
    std::size_t hopOf(const Head& head) const noexcept;
    const Snapshot* findSnapshot(std::uint64_t read) const noexcept;
    void rewindBeforeStart(std::uint64_t extra) noexcept;

    const Clip* clip_ = nullptr;
    VariationSwitch vary_;
    std::uint64_t seed_;
    std::uint64_t loopFixed_ = 0;
    State state_;
    State initial_;
    std::array<Stretch, kStretches> stretches_{};
    std::array<Snapshot, kSnapshots> snapshots_{};
    std::size_t nextSnapshot_ = 0;
    std::uint64_t read_ = 0;
    std::array<float, 2 * 256> scratch_{};
};

} // namespace velkin::engine
