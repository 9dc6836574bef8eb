#include "audio_engine.h"

#include "resident_source.h"
#include "sound_file.h"
#include "streamed_source.h"

#include <algorithm>

namespace velkin::engine {

AudioEngine::AudioEngine(EngineConfig config)
    : config_(config), mixer_(config.mixer),
      clips_([rate = config.mixer.sampleRate](const std::string& path) {
          return loadClip(path, rate);
      }) {}

AudioEngine::~AudioEngine() {
    // The mixer frees the voices; the worker must stop touching their streams first.
    std::lock_guard lock(controlMutex_);
    for (Voice* voice : voices_) {
        if (auto* stream = dynamic_cast<StreamedSource*>(&voice->source())) {
            streams_.remove(stream);
        }
    }
}

std::unique_ptr<VoiceSource> AudioEngine::load(const std::string& path) {
    const double limit = config_.residentLimitSeconds;
    bool resident = false;
    {
        SoundFile probe(path);
        resident = static_cast<double>(probe.declaredFrames()) <= limit * probe.sampleRate();
    }
    if (resident) {
        return std::make_unique<ResidentSource>(clips_.get(path));
    }
    const auto bufferFrames =
        static_cast<std::size_t>(config_.streamBufferSeconds * config_.mixer.sampleRate);
    return std::make_unique<StreamedSource>(path, config_.mixer.sampleRate, bufferFrames);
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
        if (auto* stream = dynamic_cast<StreamedSource*>(&voice->source())) {
            streams_.remove(stream);
        }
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
