#pragma once

#include "engine/audio_output.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace velkin::engine {

class AudioEngine;

// Asks the system to treat the program's output stream as music. Takes effect for devices
// opened afterwards; harmless where the audio system has no such notion.
void requestMusicStreamRole();

// The one SDL output stream (float32 stereo at the engine's rate), a thin adapter over
// the engine. A housekeeping thread opens the device on first need, closes it whenever
// nothing is audible (an SDL device that is merely paused keeps waking up to play silence)
// and opens it again on the next play, reopens it when it is lost, and falls back to SDL's
// silent "dummy" driver (retrying the real one) when no device opens. The audio callback
// only renders.
class SdlOutput final : public AudioOutput {
  public:
    static constexpr int kDefaultBufferFrames = 1024;

    // `bufferFrames` is SDL's callback size, which sets the device's buffer.
    explicit SdlOutput(AudioEngine& engine, int bufferFrames = kDefaultBufferFrames);
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Any thread: look at the engine again now rather than at the next tick.
    void wake();

    bool deviceOpen() const override { return deviceOpen_.load(); }
    bool onFallbackDriver() const { return onFallback_.load(); }
    int opens() const override { return opens_.load(); }

  private:
    void run();
    void service();
    bool openPreferred();
    void openFallback();
    bool openDevice();
    void closeDevice();
    void shutDownDriver();
    void retryPreferred();
    std::chrono::milliseconds tick() const;
    static void callback(void* userdata, std::uint8_t* stream, int length);

    AudioEngine& engine_;
    int bufferFrames_;
    std::uint32_t device_ = 0;
    bool driverUp_ = false;
    std::chrono::steady_clock::time_point nextRetry_{};
    std::chrono::seconds retryInterval_{3};
    std::atomic<bool> deviceOpen_{false};
    std::atomic<bool> onFallback_{false};
    std::atomic<int> opens_{0};
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace velkin::engine
