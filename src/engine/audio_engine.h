#pragma once

#include "clip_cache.h"
#include "mixer.h"
#include "stream_worker.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velkin::engine {

struct EngineConfig {
    MixerConfig mixer;
    // Files up to this long are decoded into memory once; longer ones stream from disk.
    double residentLimitSeconds = 60.0;
    // How far ahead a streamed file is decoded.
    double streamBufferSeconds = 1.0;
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

    // Decodes the file (or opens it for streaming) on the calling thread.
    // Throws LoadError naming the file and the reason.
    std::unique_ptr<VoiceSource> load(const std::string& path);

    Voice* addVoice(std::unique_ptr<VoiceSource> source, float gain, bool playing);
    void setGain(Voice* voice, float gain);
    void setPlaying(Voice* voice, bool playing);
    void removeVoice(Voice* voice);

    // Told after every control call, from the thread that made it; the output uses it to
    // wake a sleeping device.
    void setActivityListener(std::function<void()> listener);

    // Frees what the audio thread has let go of. Never on the audio thread.
    void collectDropped();
    bool needsRendering() const { return mixer_.needsRendering(); }
    // Only while the device is closed; see Mixer::settleWithoutRendering.
    void settleWithoutRendering() noexcept { mixer_.settleWithoutRendering(); }
    void render(float* stereo, std::size_t frames) noexcept { mixer_.render(stereo, frames); }

    // Decoded clips plus what every streamed voice owns.
    std::size_t memoryBytes() const;
    std::size_t liveClips() const { return clips_.liveClips(); }
    std::size_t liveVoices() const { return mixer_.liveVoices(); }
    // Fills every streamed voice's buffer now (tests render faster than real time).
    void refillStreams() { streams_.refillAll(); }

  private:
    void notifyActivity();
    // The worker must stop filling a streamed voice's buffer before the voice is freed.
    void stopStreaming(const Voice& voice);

    EngineConfig config_;
    Mixer mixer_;
    ClipCache clips_;
    StreamWorker streams_;
    mutable std::mutex controlMutex_;
    std::vector<Voice*> voices_;
    std::function<void()> activityListener_;
};

} // namespace velkin::engine
