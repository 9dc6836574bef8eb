#pragma once

#include "linear_ramp.h"
#include "peak_limiter.h"
#include "voice_source.h"

#include <array>
#include <atomic>
#include <cstddef>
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

  private:
    static constexpr std::size_t kBlockFrames = 256;

    void updateWanted(Voice* voice);
    void acceptNewVoices() noexcept;
    void renderVoice(Voice& voice, float* out, std::size_t frames) noexcept;
    void mixBlock(Voice& voice, float* __restrict out, std::size_t frames) noexcept;
    bool releaseFinishedVoices() noexcept;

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
    std::array<float, 2 * kBlockFrames> scratch_{};
};

} // namespace velkin::engine
