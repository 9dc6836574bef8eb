#pragma once

#include "linear_ramp.h"
#include "peak_limiter.h"
#include "spsc_ring.h"
#include "voice_source.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace velkin::engine {

struct MixerConfig {
    int sampleRate = 48000;
    // Every board channel holds a voice, and a restored board may be very large; a slot costs
    // a few pointers, so room for far more than anyone builds is cheap.
    std::size_t maxVoices = 8192;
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

    std::unique_ptr<VoiceSource> source_;
    std::atomic<float> requestedGain_;
    std::atomic<bool> requestedPlaying_;
    std::atomic<bool> removeRequested_{false};
    // Control side only.
    bool countedAsWanted_ = false;
    // Audio thread only.
    LinearRamp gain_;
    LinearRamp fade_;
};

// Renders every voice into one float stereo buffer at the output rate. The control side
// (one thread at a time) adds, changes and removes voices; render() runs on the audio
// thread and never locks, allocates, frees, or does I/O; voices it lets go of come back
// through takeDropped() to be freed elsewhere.
class Mixer {
  public:
    explicit Mixer(MixerConfig config = {});
    // Only when nothing renders any more.
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    const MixerConfig& config() const { return config_; }

    // Control side. add throws std::length_error once maxVoices voices are alive.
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
    void mixBlock(Voice& voice, float* out, std::size_t frames) noexcept;
    bool releaseFinishedVoices() noexcept;

    MixerConfig config_;
    int gainRampFrames_;
    int fadeFrames_;
    SpscRing<Voice*> added_;
    SpscRing<Voice*> dropped_;
    std::atomic<std::size_t> live_{0};
    std::atomic<int> wanted_{0};
    std::atomic<bool> audible_{false};
    // Audio thread only.
    std::vector<Voice*> voices_;
    PeakLimiter limiter_;
    std::array<float, 2 * kBlockFrames> scratch_{};
};

} // namespace velkin::engine
