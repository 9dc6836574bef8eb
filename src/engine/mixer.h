#pragma once

#include "engine/linear_ramp.h"
#include "engine/mix_fade.h"
#include "engine/peak_limiter.h"
#include "engine/voice_source.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velkin::engine {

struct MixerConfig {
    int sampleRate = 48000;
    // Every gain change glides over this long, from wherever the gain is.
    float gainRampSeconds = 0.015f;
    // Play, pause and removal fade in or out over this long.
    float fadeSeconds = 0.010f;
    float limiterThreshold = 0.9f;
    // Whether what was rendered can be rendered again (Mixer::rewind): for an output that
    // queues a long stretch ahead and rewrites it when a control changes.
    bool rewindable = false;
};

// Where a rewindable mixer can go back to: a mark every kMarkFrames rendered frames, the
// last kMarks of them kept.
struct MixerHistory {
    static constexpr std::size_t kMarkFrames = 2048;
    static constexpr std::size_t kMarks = 16;
    // The furthest back a rewind can reach, and what a rewindable source keeps for it.
    static constexpr std::size_t kFrames = kMarkFrames * kMarks;
    static constexpr std::uint64_t kNever = UINT64_MAX;
};

// What the audio thread needs to render a voice again from a mark.
struct VoiceMark {
    std::uint64_t at = MixerHistory::kNever;
    std::uint64_t read = 0;
    LinearRamp gain;
    LinearRamp fade;
};

// One playing loop. The control side talks to it only through the atomics; the ramps and
// the source belong to the audio thread once the voice is added.
class Voice {
  public:
    Voice(std::unique_ptr<VoiceSource> source, float gain, bool playing);

    VoiceSource& source() const { return *source_; }

  private:
    friend class Mixer;
    friend class VoiceHandover;

    std::unique_ptr<VoiceSource> source_;
    std::atomic<float> requestedGain_;
    std::atomic<bool> requestedPlaying_;
    std::atomic<bool> removeRequested_{false};
    // Control side only.
    bool countedAsWanted_ = false;
    // The link while the voice is handed between threads (added, then dropped).
    Voice* handoverNext_ = nullptr;
    // Audio thread only: the link in the list of voices being rendered.
    Voice* next_ = nullptr;
    LinearRamp gain_;
    LinearRamp fade_;
    // Audio thread only, for rewinding: frames read from the source so far, the voice as it
    // joined and at each recent mark, and since when a removed voice has been silent.
    std::uint64_t read_ = 0;
    VoiceMark joined_;
    std::array<VoiceMark, MixerHistory::kMarks> marks_;
    std::uint64_t silentSince_ = MixerHistory::kNever;
};

// A lock-free stack linked through the voices themselves, so that handing a voice over
// needs no storage and has no capacity: any number of voices fits. Any thread may push;
// one thread takes everything at once.
class VoiceHandover {
  public:
    void push(Voice* voice) noexcept { pushChain(voice, voice); }
    // first..last already linked through handoverNext_.
    void pushChain(Voice* first, Voice* last) noexcept;
    // Everything pushed so far, oldest first, linked through handoverNext_.
    Voice* takeAll() noexcept;
    // Calls `each` for every voice of a chain that takeAll gave; `each` may free it.
    template <typename Each> static void forEach(Voice* chain, Each each) {
        while (chain != nullptr) {
            Voice* next = chain->handoverNext_;
            each(chain);
            chain = next;
        }
    }

  private:
    std::atomic<Voice*> newest_{nullptr};
};

// Renders every voice into one float stereo buffer at the output rate. The control side
// (one thread at a time) adds, changes and removes voices; render() runs on the audio
// thread and never locks, allocates, frees, or does I/O; voices it lets go of come back
// through takeDropped() to be freed elsewhere. There is no limit on the number of voices:
// they travel and are kept in lists linked through themselves.
class Mixer {
  public:
    explicit Mixer(MixerConfig config = {});
    // Only when nothing renders any more.
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    const MixerConfig& config() const { return config_; }

    // Control side.
    Voice* add(std::unique_ptr<VoiceSource> source, float gain, bool playing);
    void setGain(Voice* voice, float gain);
    void setPlaying(Voice* voice, bool playing);
    // Fades the voice out, then lets it go; the pointer must not be used again.
    void remove(Voice* voice);
    // The gain over the sum of every voice, before the limiter; it glides like a voice's.
    void setMasterGain(float gain);
    // Moves the level of the whole mix, after the master gain, to `level` (0..1) in a
    // straight line over `frames`, from wherever it is when the audio thread takes the call.
    // A call made while another fade runs starts afresh from there.
    void fadeTo(float level, std::size_t frames);

    // Collector side: voices the audio thread has let go of.
    std::vector<std::unique_ptr<Voice>> takeDropped();
    // Whether rendering would change anything audible: a voice wants to be heard or is
    // still fading. False means the device may sleep.
    bool needsRendering() const;
    // Only while no audio thread renders (the device is closed): takes in added voices and
    // lets go of removed ones, as a render would, so that adding or removing a silent voice
    // never has to wake the device.
    void settleWithoutRendering() noexcept;
    std::size_t liveVoices() const { return live_.load(std::memory_order_acquire); }

    // Audio thread.
    void render(float* stereo, std::size_t frames) noexcept;
    // Audio thread, rewindable mixers only: takes back up to `frames` of the frames rendered
    // last, to the nearest mark, so that the next render() gives them again as the controls
    // now ask; controls changed since then apply from there. Returns the frames taken back:
    // 0 when no mark is near enough or a voice cannot go back.
    std::size_t rewind(std::size_t frames) noexcept;
    // Audio thread: what was rendered so far is gone for good (a new stream starts).
    void forgetHistory() noexcept { historyStart_ = rendered_; }

  private:
    static constexpr std::size_t kBlockFrames = 256;

    // The whole mix's gains, as a mark keeps them: the master gain, the fade, and which
    // fade call the fade follows.
    struct MixGains {
        LinearRamp master{1.0f};
        MixFade fade{1.0f};
        std::uint16_t fadeCall = 0;
    };

    // A fade call in one atomic word: its number (so that a call repeated with the same
    // level still starts afresh), the level in 1/65535 steps, and the frames.
    static std::uint64_t packFade(std::uint16_t call, float level, std::size_t frames) noexcept;
    void takeMixCalls() noexcept;
    void scaleMix(float* stereo, std::size_t frames) noexcept;

    void updateWanted(Voice* voice);
    void acceptNewVoices() noexcept;
    void renderSpan(float* stereo, std::size_t frames) noexcept;
    void renderVoice(Voice& voice, float* out, std::size_t frames) noexcept;
    void mixBlock(Voice& voice, float* __restrict out, std::size_t frames) noexcept;
    bool releaseFinishedVoices(bool keepHistory) noexcept;
    bool mayRelease(Voice& voice, bool keepHistory) const noexcept;
    void takeMark() noexcept;
    const VoiceMark& markOf(const Voice& voice, std::uint64_t frame) const noexcept;

    MixerConfig config_;
    int gainRampFrames_;
    int fadeFrames_;
    VoiceHandover added_;
    VoiceHandover dropped_;
    std::atomic<std::size_t> live_{0};
    std::atomic<int> wanted_{0};
    std::atomic<bool> audible_{false};
    // Audio thread only: the voices being rendered, in the order they were added.
    Voice* first_ = nullptr;
    Voice* last_ = nullptr;
    PeakLimiter limiter_;
    std::atomic<float> requestedMaster_{1.0f};
    std::atomic<std::uint64_t> requestedFade_;
    // Control side only: the number of the last fade call.
    std::uint16_t fadeCalls_ = 0;
    // Audio thread only.
    MixGains mix_;
    std::array<float, 2 * kBlockFrames> scratch_{};
    // Audio thread only: frames rendered so far (less those rewound), and the marks.
    std::uint64_t rendered_ = 0;
    std::uint64_t historyStart_ = 0;
    std::array<std::uint64_t, MixerHistory::kMarks> markAt_{};
    std::array<float, MixerHistory::kMarks> limiterAt_{};
    std::array<MixGains, MixerHistory::kMarks> mixAt_{};
};

} // namespace velkin::engine
