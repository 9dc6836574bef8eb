#include "engine/sdl_output.h"

#include "engine/audio_engine.h"

#include <SDL.h>
#include <algorithm>

namespace velkin::engine {

namespace {
constexpr const char* kAppName = "Velkin Mixer";
constexpr const char* kStreamName = "Ambient mix";
constexpr const char* kFallbackDriver = "dummy";
constexpr auto kBusyTick = std::chrono::milliseconds(50);
// Only for collecting what the audio thread dropped before the device closed.
constexpr auto kIdleTick = std::chrono::milliseconds(500);
// Retries of the real driver back off: on a machine with no sound device each attempt may
// make the system's audio library complain on stderr.
constexpr auto kFirstRetry = std::chrono::seconds(3);
constexpr auto kLongestRetry = std::chrono::seconds(60);
} // namespace

void requestMusicStreamRole() {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "music");
}

SdlOutput::SdlOutput(AudioEngine& engine, int bufferFrames)
    : engine_(engine), bufferFrames_(bufferFrames) {
    SDL_SetHint(SDL_HINT_APP_NAME, kAppName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, kAppName);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, kStreamName);
    engine_.setActivityListener([this] { wake(); });
    thread_ = std::thread([this] { run(); });
}

SdlOutput::~SdlOutput() {
    engine_.setActivityListener({});
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    thread_.join();
    closeDevice();
    shutDownDriver();
}

void SdlOutput::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_all();
}

void SdlOutput::callback(void* userdata, std::uint8_t* stream, int length) {
    auto* engine = static_cast<AudioEngine*>(userdata);
    engine->render(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(length) / (2 * sizeof(float)));
}

void SdlOutput::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        woken_ = false;
        lock.unlock();
        service();
        lock.lock();
        wakeUp_.wait_for(lock, tick(), [this] { return woken_ || stopping_; });
    }
}

std::chrono::milliseconds SdlOutput::tick() const {
    return deviceOpen_ ? kBusyTick : kIdleTick;
}

void SdlOutput::service() {
    engine_.collectDropped();
    if (device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
        // Unplugged, or the sound server went away: start again on the default device.
        closeDevice();
        shutDownDriver();
    }
    if (!engine_.needsRendering()) {
        // A paused SDL device still wakes up to play silence; a closed one costs nothing.
        closeDevice();
        // With no audio thread left, this thread takes in and lets go of silent voices.
        engine_.settleWithoutRendering();
        engine_.collectDropped();
        if (onFallback_) {
            // Next time, try the real driver first.
            shutDownDriver();
        }
        return;
    }
    if (device_ == 0) {
        if (!openPreferred()) {
            openFallback();
        }
    } else if (onFallback_ && std::chrono::steady_clock::now() >= nextRetry_) {
        retryPreferred();
    }
}

// The driver named by SDL_AUDIODRIVER, or SDL's own choice, on its default device.
bool SdlOutput::openPreferred() {
    if (!driverUp_ && SDL_AudioInit(nullptr) != 0) {
        return false;
    }
    driverUp_ = true;
    if (openDevice()) {
        onFallback_ = false;
        return true;
    }
    shutDownDriver();
    return false;
}

void SdlOutput::openFallback() {
    if (SDL_AudioInit(kFallbackDriver) != 0) {
        return;
    }
    driverUp_ = true;
    onFallback_ = openDevice();
    nextRetry_ = std::chrono::steady_clock::now() + retryInterval_;
}

void SdlOutput::retryPreferred() {
    closeDevice();
    shutDownDriver();
    if (openPreferred()) {
        retryInterval_ = kFirstRetry;
        return;
    }
    retryInterval_ = std::min<std::chrono::seconds>(retryInterval_ * 2, kLongestRetry);
    openFallback();
}

bool SdlOutput::openDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = engine_.sampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(bufferFrames_);
    wanted.callback = &SdlOutput::callback;
    wanted.userdata = &engine_;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    deviceOpen_ = true;
    ++opens_;
    return true;
}

void SdlOutput::closeDevice() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    deviceOpen_ = false;
}

void SdlOutput::shutDownDriver() {
    if (driverUp_) {
        SDL_AudioQuit();
        driverUp_ = false;
    }
}

} // namespace velkin::engine
