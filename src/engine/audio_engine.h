#pragma once

#include "engine/clip_builder.h"
#include "engine/clip_cache.h"
#include "engine/mixer.h"
#include "engine/stream_worker.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velkin::engine {

class StreamedSource;

struct EngineConfig {
    MixerConfig mixer;
    // Files up to this long are decoded into memory once a voice of them is heard, where a
    // voice can vary them; longer ones stream from disk for good, as exact loops.
    double residentLimitSeconds = 150.0;
    // How far ahead a streamed file is decoded.
    double streamBufferSeconds = 1.0;
    // Where the voices' variations start from; 0 takes a new one every run.
    std::uint64_t variationSeed = 0;
};

// Loading, sharing and freeing around the mixer. Control calls may come from any thread
// (they are serialised here); render() is for the audio thread only.
class AudioEngine {
  public:
    explicit AudioEngine(EngineConfig config = {});
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    int sampleRate() const { return config_.mixer.sampleRate; }
    bool rewindable() const { return config_.mixer.rewindable; }
    const MixerConfig& mixerConfig() const { return config_.mixer; }

    // Opens the file and checks it on the calling thread; the source plays at once,
    // streamed from the file, or from memory when another voice holds the file's clip.
    // Throws LoadError naming the file and the reason.
    std::unique_ptr<VoiceSource> load(const std::string& path);

    Voice* addVoice(std::unique_ptr<VoiceSource> source, float gain, bool playing);
    void setGain(Voice* voice, float gain);
    void setPlaying(Voice* voice, bool playing);
    void removeVoice(Voice* voice);

    // The gain over the whole mix, after the voices and before the limiter; it glides like a
    // voice's gain. Never changes a voice's own gain.
    void setMasterGain(float gain);
    // Moves the level of the whole mix, apart from the master gain, to `level` (0..1) in a
    // straight line over `seconds`, from wherever it is: a fade of any length, ramped on the
    // audio thread. A fade called for during another starts afresh from where that one is.
    void fadeMixTo(float level, double seconds);

    // Whether voices vary their loops so that they never repeat (the default), or play every
    // file as an exact endless loop, sample for sample. Any thread; playing voices follow at
    // once, without a click.
    void setVariation(bool vary);
    bool variation() const { return vary_->load(std::memory_order_acquire); }

    // Told after every control call, from the thread that made it; the output uses it to
    // wake a sleeping device.
    void setActivityListener(std::function<void()> listener);

    // Frees what the audio thread has let go of. Never on the audio thread.
    void collectDropped();
    bool needsRendering() const { return mixer_.needsRendering(); }
    // Only while the device is closed; see Mixer::settleWithoutRendering.
    void settleWithoutRendering() noexcept { mixer_.settleWithoutRendering(); }
    void render(float* stereo, std::size_t frames) noexcept { mixer_.render(stereo, frames); }
    // Audio thread; see Mixer::rewind and Mixer::forgetHistory.
    std::size_t rewind(std::size_t frames) noexcept { return mixer_.rewind(frames); }
    void forgetHistory() noexcept { mixer_.forgetHistory(); }

    // Decoded clips plus what every streamed voice owns.
    std::size_t memoryBytes() const;
    std::size_t liveClips() const { return clips_.liveClips(); }
    std::size_t liveVoices() const { return mixer_.liveVoices(); }
    // Voices that still play from their file rather than from a clip.
    std::size_t streamingVoices() const;
    // Fills every streamed voice's buffer now (tests render faster than real time).
    void refillStreams() { streams_.refillAll(); }
    // Until every clip asked for so far is built and handed over (tests, benchmarks).
    void waitForClips() { builder_.waitUntilIdle(); }

  private:
    // What the control side knows of a voice.
    struct VoiceState {
        StreamedSource* stream = nullptr;
        float gain = 0.0f;
        bool playing = false;
        bool clipRequested = false;
    };

    void notifyActivity();
    // A file is decoded into memory only once a voice of it is heard: a silent board costs
    // no decoding and holds no clips.
    void requestClipOnceHeard(VoiceState& state);
    // The worker must stop filling a streamed voice's buffer before the voice is freed.
    void stopStreaming(const VoiceState& state);

    EngineConfig config_;
    Mixer mixer_;
    ClipCache clips_;
    StreamWorker streams_;
    mutable std::mutex controlMutex_;
    std::unordered_map<Voice*, VoiceState> voices_;
    std::function<void()> activityListener_;
    std::shared_ptr<std::atomic<bool>> vary_ = std::make_shared<std::atomic<bool>>(true);
    // Each voice varies its loop in its own way; from a fixed seed, the same way every run.
    std::atomic<std::uint64_t> nextSeed_;
    // Last: it hands clips to the voices' sources and to the cache, so it stops first.
    ClipBuilder builder_;
};

} // namespace velkin::engine
