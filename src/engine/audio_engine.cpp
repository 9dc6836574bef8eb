/*
 * Passes control calls on to the mixer and keeps in voices_ what each voice was last told. A
 * source made by load() becomes a voice in addVoice(), which also registers a streamed one with
 * the worker that fills its buffer. Once such a voice is both playing and at nonzero gain, its
 * clip is requested if it may have one, and it streams until the clip arrives. removeVoice() only
 * tells the mixer; the stream's registration, the entry and the voice itself go in
 * collectDropped(). Work on voices_ happens under controlMutex_, which load() does not take.
 */
#include "engine/audio_engine.h"

#include "engine/resident_source.h"
#include "engine/sound_file.h"
#include "engine/streamed_source.h"

#include <algorithm>
#include <random>

namespace velkin::engine {

AudioEngine::AudioEngine(EngineConfig config)
    : config_(config), mixer_(config.mixer),
      nextSeed_(config.variationSeed != 0 ? config.variationSeed : std::random_device{}()),
      builder_(clips_, config.mixer.sampleRate) {}

AudioEngine::~AudioEngine() {
    // The mixer frees the voices; the worker must stop touching their streams first.
    std::lock_guard lock(controlMutex_);
    for (const auto& [voice, state] : voices_) {
        stopStreaming(state);
    }
}

void AudioEngine::stopStreaming(const VoiceState& state) {
    if (state.stream != nullptr) {
        streams_.remove(state.stream);
    }
}

std::unique_ptr<VoiceSource> AudioEngine::load(const std::string& path) {
    // A file some voice already plays from memory needs no disk access at all.
    const std::uint64_t seed = nextSeed_.fetch_add(1, std::memory_order_relaxed);
    if (auto clip = clips_.find(path)) {
        return std::make_unique<ResidentSource>(std::move(clip), vary_, seed);
    }
    SoundFile file(path);
    const int rate = config_.mixer.sampleRate;
    // Length is measured at the file's own rate, not the engine's, and a file exactly at the limit
    // still goes to memory: with the default 150 s, 7,200,000 frames at 48000 Hz become a clip,
    // one frame more streams for good.
    const double seconds = static_cast<double>(file.declaredFrames()) / file.sampleRate();
    // Even plain 16-bit samples at the engine's rate, which could stream from the kernel's
    // page cache as they are, go to memory: only there can a voice wander through them.
    const auto handover = seconds <= config_.residentLimitSeconds ? StreamedSource::Handover::ToClip
                                                                  : StreamedSource::Handover::Never;
    const auto bufferFrames = static_cast<std::size_t>(config_.streamBufferSeconds * rate);
    const std::size_t keepFrames = config_.mixer.rewindable ? MixerHistory::kFrames : 0;
    return std::make_unique<StreamedSource>(std::move(file), rate, bufferFrames, handover,
                                            keepFrames, vary_, seed);
}

Voice* AudioEngine::addVoice(std::unique_ptr<VoiceSource> source, float gain, bool playing) {
    std::lock_guard lock(controlMutex_);
    auto* stream = dynamic_cast<StreamedSource*>(source.get());
    Voice* voice = mixer_.add(std::move(source), gain, playing);
    VoiceState& state = voices_[voice] = VoiceState{stream, gain, playing, false};
    if (stream != nullptr) {
        streams_.add(stream);
    }
    requestClipOnceHeard(state);
    notifyActivity();
    return voice;
}

// Runs after each change of gain or playing, so whichever condition is met last triggers the
// request: a voice added playing at gain 0 asks at its first nonzero setGain().
void AudioEngine::requestClipOnceHeard(VoiceState& state) {
    if (state.clipRequested || !state.playing || state.gain == 0.0f || state.stream == nullptr) {
        return;
    }
    // Set even when there is no handoff, so a voice passes this point once, however often it is
    // muted and unmuted.
    state.clipRequested = true;
    if (const auto& handoff = state.stream->clipHandoff()) {
        builder_.request(state.stream->path(), state.stream->loopFrames(), handoff);
    }
}

void AudioEngine::setGain(Voice* voice, float gain) {
    std::lock_guard lock(controlMutex_);
    mixer_.setGain(voice, gain);
    VoiceState& state = voices_.at(voice);
    state.gain = gain;
    requestClipOnceHeard(state);
    notifyActivity();
}

void AudioEngine::setPlaying(Voice* voice, bool playing) {
    std::lock_guard lock(controlMutex_);
    mixer_.setPlaying(voice, playing);
    VoiceState& state = voices_.at(voice);
    state.playing = playing;
    requestClipOnceHeard(state);
    notifyActivity();
}

void AudioEngine::removeVoice(Voice* voice) {
    std::lock_guard lock(controlMutex_);
    mixer_.remove(voice);
    notifyActivity();
}

void AudioEngine::setMasterGain(float gain) {
    std::lock_guard lock(controlMutex_);
    mixer_.setMasterGain(gain);
    notifyActivity();
}

void AudioEngine::fadeMixTo(float level, double seconds) {
    std::lock_guard lock(controlMutex_);
    // Adding 0.5 before the cast truncates rounds to the nearest frame: 0.006 s at 44100 Hz is
    // 264.6, then 265.1, so 265. Negative times become 0 frames.
    const double frames = std::max(0.0, seconds) * config_.mixer.sampleRate + 0.5;
    mixer_.fadeTo(level, static_cast<std::size_t>(frames));
    notifyActivity();
}

void AudioEngine::setVariation(bool vary) {
    std::lock_guard lock(controlMutex_);
    // The sources share this flag through the pointer load() gave them, so one store reaches
    // voices already playing.
    vary_->store(vary, std::memory_order_release);
    notifyActivity();
}

void AudioEngine::setActivityListener(std::function<void()> listener) {
    std::lock_guard lock(controlMutex_);
    activityListener_ = std::move(listener);
}

// The caller holds controlMutex_, which is not recursive, so a listener must not call back into
// methods that lock it, such as setGain() or memoryBytes(): it would deadlock.
void AudioEngine::notifyActivity() {
    // What may now be heard may read from a stream the worker let rest.
    streams_.wake();
    if (activityListener_) {
        activityListener_();
    }
}

void AudioEngine::collectDropped() {
    std::lock_guard lock(controlMutex_);
    for (auto& voice : mixer_.takeDropped()) {
        const auto found = voices_.find(voice.get());
        stopStreaming(found->second);
        voices_.erase(found);
    }
}

std::size_t AudioEngine::memoryBytes() const {
    std::lock_guard lock(controlMutex_);
    std::size_t total = clips_.memoryBytes();
    for (const auto& [voice, state] : voices_) {
        // Voices removed but not yet collected still count here, while a clip shared by several
        // voices was counted once, by the cache.
        total += voice->source().ownMemoryBytes() + sizeof(Voice);
    }
    return total;
}

std::size_t AudioEngine::streamingVoices() const {
    std::lock_guard lock(controlMutex_);
    std::size_t streaming = 0;
    for (const auto& [voice, state] : voices_) {
        if (state.stream != nullptr && !state.stream->playsFromClip()) {
            ++streaming;
        }
    }
    return streaming;
}

} // namespace velkin::engine
