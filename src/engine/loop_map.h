#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velkin::engine {

struct Clip;

// What the engine learns about a loop so that a voice can wander through it without a seam:
// the loop cut into hops of about 20 ms, where a crossfade may start (not while an event such
// as a drip, a crack or a chirp is under way, in whatever band it stands out), and for every
// such hop the hops elsewhere in the loop that sound like it (level in four bands, how the
// level is moving, left against right). Likeness goes both ways: a hop's neighbours are those
// among whose nearest it is, as well as its own nearest, so a walk that weighs each step by
// how many neighbours either end has spends as long at every hop as the loop does (it would
// otherwise drift to the common middle and lose the loop's swells and lulls). Built once per
// clip, off the audio thread; read by the audio thread without locks.
class LoopMap {
  public:
    // Each hop's own nearest; with the hops that count it among theirs, it has more.
    static constexpr std::size_t kNearest = 12;
    static constexpr std::uint32_t kNoTarget = UINT32_MAX;

    // An empty map: the loop can only be played straight through.
    LoopMap() = default;
    // Throws std::bad_alloc only.
    LoopMap(const Clip& clip, int sampleRate);

    bool empty() const { return hops_ == 0; }
    std::size_t hopFrames() const { return hopFrames_; }
    // The rate the loop was mapped at, which its voices play it at.
    int sampleRate() const { return sampleRate_; }
    std::size_t hops() const { return hops_; }
    // The crossfade every cut uses, in frames: shorter where events leave short gaps.
    std::size_t fadeFrames() const { return fadeIn_.size(); }
    // The rising half of an equal-power crossfade over fadeFrames(); read backwards, the
    // falling half.
    std::span<const float> fadeIn() const { return fadeIn_; }
    bool cuttable(std::size_t hop) const { return (flags_[hop] & kCuttable) != 0; }
    bool eventful(std::size_t hop) const { return (flags_[hop] & kEvent) != 0; }
    // Whether events stand out often enough to give the loop a shape, not a steady texture.
    bool shaped() const { return shaped_; }
    // Hops to cross to from `hop`, the most alike first; empty where `hop` is not cuttable.
    std::span<const std::uint32_t> targets(std::size_t hop) const {
        return {targets_.data() + firstTarget_[hop], targets_.data() + firstTarget_[hop + 1]};
    }

    std::size_t memoryBytes() const {
        return flags_.capacity() +
               (targets_.capacity() + firstTarget_.capacity()) * sizeof(std::uint32_t) +
               fadeIn_.capacity() * sizeof(float);
    }

  private:
    void linkAlikeHops(const std::vector<std::array<float, 6>>& features);

    static constexpr std::uint8_t kCuttable = 1;
    static constexpr std::uint8_t kEvent = 2;

    std::size_t hopFrames_ = 0;
    std::size_t hops_ = 0;
    int sampleRate_ = 0;
    bool shaped_ = false;
    std::vector<float> fadeIn_;
    std::vector<std::uint8_t> flags_;
    // The targets of hop h are targets_[firstTarget_[h] .. firstTarget_[h + 1]).
    std::vector<std::uint32_t> firstTarget_;
    std::vector<std::uint32_t> targets_;
};

} // namespace velkin::engine
