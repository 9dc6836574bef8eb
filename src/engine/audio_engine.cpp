#include "audio_engine.h"

#include "resident_source.h"
#include "sound_file.h"
#include "streamed_source.h"

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velkin::engine {

namespace {
// Decoding and resampling pass through large float buffers that glibc keeps in the loading
// thread's arena after they are freed; hand them back, or a few loads cost tens of MB.
void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
} // namespace

AudioEngine::AudioEngine(EngineConfig config) : config_(config), mixer_(config.mixer) {}

AudioEngine::~AudioEngine() {
    // The mixer frees the voices; the worker must stop touching their streams first.
    std::lock_guard lock(controlMutex_);
    for (Voice* voice : voices_) {
        stopStreaming(*voice);
    }
}

void AudioEngine::stopStreaming(const Voice& voice) {
    if (auto* stream = dynamic_cast<StreamedSource*>(&voice.source())) {
        streams_.remove(stream);
    }
}

std::unique_ptr<VoiceSource> AudioEngine::load(const std::string& path) {
    // A file some voice already plays from memory needs no disk access at all.
    if (auto clip = clips_.find(path)) {
        return std::make_unique<ResidentSource>(std::move(clip));
    }
    SoundFile file(path);
    const int rate = config_.mixer.sampleRate;
    const double seconds = static_cast<double>(file.declaredFrames()) / file.sampleRate();
    if (seconds <= config_.residentLimitSeconds) {
        auto clip = clips_.share(path, decodeClip(file, rate));
        returnFreedMemory();
        return std::make_unique<ResidentSource>(std::move(clip));
    }
    const auto bufferFrames = static_cast<std::size_t>(config_.streamBufferSeconds * rate);
    return std::make_unique<StreamedSource>(std::move(file), rate, bufferFrames);
}

Voice* AudioEngine::addVoice(std::unique_ptr<VoiceSource> source, float gain, bool playing) {
    std::lock_guard lock(controlMutex_);
    auto* stream = dynamic_cast<StreamedSource*>(source.get());
    Voice* voice = mixer_.add(std::move(source), gain, playing);
    voices_.push_back(voice);
    if (stream != nullptr) {
        streams_.add(stream);
    }
    notifyActivity();
    return voice;
}

void AudioEngine::setGain(Voice* voice, float gain) {
    std::lock_guard lock(controlMutex_);
    mixer_.setGain(voice, gain);
    notifyActivity();
}

void AudioEngine::setPlaying(Voice* voice, bool playing) {
    std::lock_guard lock(controlMutex_);
    mixer_.setPlaying(voice, playing);
    notifyActivity();
}

void AudioEngine::removeVoice(Voice* voice) {
    std::lock_guard lock(controlMutex_);
    mixer_.remove(voice);
    notifyActivity();
}

void AudioEngine::setActivityListener(std::function<void()> listener) {
    std::lock_guard lock(controlMutex_);
    activityListener_ = std::move(listener);
}

void AudioEngine::notifyActivity() {
    if (activityListener_) {
        activityListener_();
    }
}

void AudioEngine::collectDropped() {
    std::lock_guard lock(controlMutex_);
    for (auto& voice : mixer_.takeDropped()) {
        stopStreaming(*voice);
        std::erase(voices_, voice.get());
    }
}

std::size_t AudioEngine::memoryBytes() const {
    std::lock_guard lock(controlMutex_);
    std::size_t total = clips_.memoryBytes();
    for (const Voice* voice : voices_) {
        total += voice->source().ownMemoryBytes() + sizeof(Voice);
    }
    return total;
}

} // namespace velkin::engine
