#include "mixer.h"

#include <algorithm>
#include <stdexcept>

namespace velkin::engine {

Voice::Voice(std::unique_ptr<VoiceSource> source, float gain, bool playing)
    : source_(std::move(source)), requestedGain_(gain), requestedPlaying_(playing), gain_(gain),
      fade_(0.0f) {}

namespace {
int framesFor(float seconds, int sampleRate) {
    return std::max(1, static_cast<int>(seconds * static_cast<float>(sampleRate) + 0.5f));
}

bool silentForGood(const LinearRamp& ramp) {
    return ramp.settled() && ramp.current() == 0.0f;
}
} // namespace

Mixer::Mixer(MixerConfig config)
    : config_(config), gainRampFrames_(framesFor(config.gainRampSeconds, config.sampleRate)),
      fadeFrames_(framesFor(config.fadeSeconds, config.sampleRate)), added_(config.maxVoices),
      dropped_(config.maxVoices), limiter_(config.sampleRate, config.limiterThreshold) {
    voices_.reserve(config.maxVoices);
}

Mixer::~Mixer() {
    Voice* voice = nullptr;
    while (added_.pop(voice)) {
        delete voice;
    }
    while (dropped_.pop(voice)) {
        delete voice;
    }
    for (Voice* v : voices_) {
        delete v;
    }
}

Voice* Mixer::add(std::unique_ptr<VoiceSource> source, float gain, bool playing) {
    if (live_.load(std::memory_order_acquire) >= config_.maxVoices) {
        throw std::length_error("too many voices");
    }
    auto* voice = new Voice(std::move(source), gain, playing);
    live_.fetch_add(1, std::memory_order_acq_rel);
    updateWanted(voice);
    // Cannot fail: at most maxVoices voices are alive, each added once.
    added_.push(voice);
    return voice;
}

void Mixer::setGain(Voice* voice, float gain) {
    voice->requestedGain_.store(gain, std::memory_order_relaxed);
    updateWanted(voice);
}

void Mixer::setPlaying(Voice* voice, bool playing) {
    voice->requestedPlaying_.store(playing, std::memory_order_relaxed);
    updateWanted(voice);
}

void Mixer::remove(Voice* voice) {
    voice->removeRequested_.store(true, std::memory_order_release);
    updateWanted(voice);
}

void Mixer::updateWanted(Voice* voice) {
    const bool wanted = voice->requestedPlaying_.load(std::memory_order_relaxed) &&
                        voice->requestedGain_.load(std::memory_order_relaxed) != 0.0f &&
                        !voice->removeRequested_.load(std::memory_order_relaxed);
    if (wanted != voice->countedAsWanted_) {
        voice->countedAsWanted_ = wanted;
        wanted_.fetch_add(wanted ? 1 : -1, std::memory_order_acq_rel);
    }
}

std::vector<std::unique_ptr<Voice>> Mixer::takeDropped() {
    std::vector<std::unique_ptr<Voice>> result;
    Voice* voice = nullptr;
    while (dropped_.pop(voice)) {
        result.emplace_back(voice);
        live_.fetch_sub(1, std::memory_order_acq_rel);
    }
    return result;
}

bool Mixer::needsRendering() const {
    return wanted_.load(std::memory_order_acquire) > 0 || audible_.load(std::memory_order_acquire);
}

void Mixer::settleWithoutRendering() noexcept {
    acceptNewVoices();
    for (Voice* voice : voices_) {
        // Nothing is heard while the device is closed, so a removed voice needs no fade.
        if (voice->removeRequested_.load(std::memory_order_acquire)) {
            voice->fade_.jumpTo(0.0f);
        }
    }
    releaseFinishedVoices();
}

void Mixer::acceptNewVoices() noexcept {
    Voice* voice = nullptr;
    while (voices_.size() < voices_.capacity() && added_.pop(voice)) {
        voices_.push_back(voice);
    }
}

void Mixer::render(float* stereo, std::size_t frames) noexcept {
    acceptNewVoices();
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    for (Voice* voice : voices_) {
        const bool play = voice->requestedPlaying_.load(std::memory_order_relaxed) &&
                          !voice->removeRequested_.load(std::memory_order_acquire);
        voice->fade_.rampTo(play ? 1.0f : 0.0f, fadeFrames_);
        voice->gain_.rampTo(voice->requestedGain_.load(std::memory_order_relaxed), gainRampFrames_);
        renderVoice(*voice, stereo, frames);
    }
    const bool audible = releaseFinishedVoices();
    limiter_.process(stereo, frames);
    audible_.store(audible, std::memory_order_release);
}

void Mixer::renderVoice(Voice& voice, float* out, std::size_t frames) noexcept {
    // A paused voice holds its place in the loop.
    if (silentForGood(voice.fade_)) {
        return;
    }
    for (std::size_t done = 0; done < frames;) {
        std::size_t n = std::min(kBlockFrames, frames - done);
        if (voice.fade_.target() == 0.0f && !voice.fade_.settled()) {
            // Read no further than the fade-out, so a paused voice resumes where it went quiet.
            n = std::min(n, static_cast<std::size_t>(voice.fade_.remaining()));
        }
        voice.source_->read(scratch_.data(), n);
        mixBlock(voice, out + 2 * done, n);
        done += n;
        if (silentForGood(voice.fade_)) {
            return;
        }
    }
}

void Mixer::mixBlock(Voice& voice, float* out, std::size_t frames) noexcept {
    const float* in = scratch_.data();
    if (voice.gain_.settled() && voice.fade_.settled()) {
        const float g = voice.gain_.current() * voice.fade_.current();
        for (std::size_t i = 0; i < 2 * frames; ++i) {
            out[i] += in[i] * g;
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const float g = voice.gain_.next() * voice.fade_.next();
        out[2 * i] += in[2 * i] * g;
        out[2 * i + 1] += in[2 * i + 1] * g;
    }
}

// Hands back voices whose removal fade has finished; tells whether any voice is still heard.
bool Mixer::releaseFinishedVoices() noexcept {
    bool audible = false;
    for (std::size_t i = 0; i < voices_.size();) {
        Voice* voice = voices_[i];
        const bool silent = silentForGood(voice->fade_);
        if (silent && voice->removeRequested_.load(std::memory_order_acquire)) {
            // Never fails: the ring holds as many voices as can be alive.
            dropped_.push(voice);
            voices_[i] = voices_.back();
            voices_.pop_back();
            continue;
        }
        audible = audible || !(silent || silentForGood(voice->gain_));
        ++i;
    }
    return audible;
}

} // namespace velkin::engine
