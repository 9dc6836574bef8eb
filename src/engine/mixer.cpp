/*
 * Sums voices into interleaved stereo, scales the sum by a master gain and a fade, and limits it.
 * Control calls leave requests in atomics, which rendering picks up span by span and turns into
 * ramps. A voice travels in one direction: add() pushes it through added_, render() links it into
 * its own list, and once removed and silent it goes through dropped_ to takeDropped(). When the
 * mixer is rewindable, render() also records marks at fixed distances, so that rewind() can put
 * sources, ramps and limiter back and the next render() mixes those frames anew with the latest
 * requests.
 */
#include "engine/mixer.h"

#include <algorithm>

namespace velkin::engine {

// The gain starts at its value but the fade at zero, so a new voice fades in instead of starting
// with a step.
Voice::Voice(std::unique_ptr<VoiceSource> source, float gain, bool playing)
    : source_(std::move(source)), requestedGain_(gain), requestedPlaying_(playing), gain_(gain),
      fade_(0.0f) {}

namespace {
int framesFor(float seconds, int sampleRate) {
    // Rounded to the nearest frame: 0.02 s at 48000 Hz gives 960. At least one, since a ramp of
    // zero frames would be a jump.
    return std::max(1, static_cast<int>(seconds * static_cast<float>(sampleRate) + 0.5f));
}

bool silentForGood(const LinearRamp& ramp) {
    return ramp.settled() && ramp.current() == 0.0f;
}
} // namespace

void VoiceHandover::pushChain(Voice* first, Voice* last) noexcept {
    Voice* newest = newest_.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads `newest`, so the link has to be set again on each try. The
        // release order publishes the voices' contents to the acquire in takeAll().
        last->handoverNext_ = newest;
    } while (!newest_.compare_exchange_weak(newest, first, std::memory_order_release,
                                            std::memory_order_relaxed));
}

Voice* VoiceHandover::takeAll() noexcept {
    // Pushed newest first; turned round so that voices keep the order they came in.
    Voice* newestFirst = newest_.exchange(nullptr, std::memory_order_acquire);
    Voice* oldestFirst = nullptr;
    while (newestFirst != nullptr) {
        // Pushing A, B, C leaves C, B, A; moving each head to the front of the new list gives A,
        // B, C.
        Voice* next = newestFirst->handoverNext_;
        newestFirst->handoverNext_ = oldestFirst;
        oldestFirst = newestFirst;
        newestFirst = next;
    }
    return oldestFirst;
}

Mixer::Mixer(MixerConfig config)
    : config_(config), gainRampFrames_(framesFor(config.gainRampSeconds, config.sampleRate)),
      fadeFrames_(framesFor(config.fadeSeconds, config.sampleRate)),
      limiter_(config.sampleRate, config.limiterThreshold), requestedFade_(packFade(0, 1.0f, 0)) {}

Mixer::~Mixer() {
    VoiceHandover::forEach(added_.takeAll(), [](Voice* voice) { delete voice; });
    VoiceHandover::forEach(dropped_.takeAll(), [](Voice* voice) { delete voice; });
    for (Voice* voice = first_; voice != nullptr;) {
        Voice* next = voice->next_;
        delete voice;
        voice = next;
    }
}

Voice* Mixer::add(std::unique_ptr<VoiceSource> source, float gain, bool playing) {
    auto* voice = new Voice(std::move(source), gain, playing);
    live_.fetch_add(1, std::memory_order_acq_rel);
    // Counted before the push, so that needsRendering() already answers yes when the voice can
    // first be taken.
    updateWanted(voice);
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
    // The voice still belongs to the mixer after this; it fades out first and comes back through
    // takeDropped(), so the pointer holds until that result is destroyed.
    voice->removeRequested_.store(true, std::memory_order_release);
    updateWanted(voice);
}

void Mixer::setMasterGain(float gain) {
    requestedMaster_.store(gain, std::memory_order_relaxed);
}

void Mixer::fadeTo(float level, std::size_t frames) {
    // One 64-bit store keeps level and length together, so rendering cannot pair the level of one
    // call with the length of another. The call number makes a repeated fade to the same level
    // count as new. Of several calls between two spans, the last one wins.
    requestedFade_.store(packFade(++fadeCalls_, level, frames), std::memory_order_relaxed);
}

std::uint64_t Mixer::packFade(std::uint16_t call, float level, std::size_t frames) noexcept {
    // Call in the top 16 bits, level in the next 16, frames in the low 32. Level 1 becomes 65535
    // and comes back as exactly 1, which scaleMix() needs to leave the mix untouched; 0.5 becomes
    // 32768 and comes back as about 0.50001.
    const auto steps = static_cast<std::uint64_t>(std::clamp(level, 0.0f, 1.0f) * 65535.0f + 0.5f);
    const std::uint64_t length = std::min<std::uint64_t>(frames, UINT32_MAX);
    return static_cast<std::uint64_t>(call) << 48 | steps << 32 | length;
}

void Mixer::updateWanted(Voice* voice) {
    const bool wanted = voice->requestedPlaying_.load(std::memory_order_relaxed) &&
                        voice->requestedGain_.load(std::memory_order_relaxed) != 0.0f &&
                        !voice->removeRequested_.load(std::memory_order_relaxed);
    // Only a change moves the shared count, so repeated calls with the same outcome add nothing.
    // The check and the update are separate steps, so control calls for one voice must not
    // overlap.
    if (wanted != voice->countedAsWanted_) {
        voice->countedAsWanted_ = wanted;
        wanted_.fetch_add(wanted ? 1 : -1, std::memory_order_acq_rel);
    }
}

std::vector<std::unique_ptr<Voice>> Mixer::takeDropped() {
    std::vector<std::unique_ptr<Voice>> result;
    VoiceHandover::forEach(dropped_.takeAll(), [&](Voice* voice) {
        result.emplace_back(voice);
        live_.fetch_sub(1, std::memory_order_acq_rel);
    });
    return result;
}

bool Mixer::needsRendering() const {
    // Pausing the last voice drops wanted_ to zero at once; audible_ keeps rendering going until
    // its fade-out has been heard.
    return wanted_.load(std::memory_order_acquire) > 0 || audible_.load(std::memory_order_acquire);
}

// Changes the same voice list as render(), so the two must not run at the same time.
void Mixer::settleWithoutRendering() noexcept {
    acceptNewVoices();
    for (Voice* voice = first_; voice != nullptr; voice = voice->next_) {
        // Nothing is heard while the device is closed, so a removed voice needs no fade.
        if (voice->removeRequested_.load(std::memory_order_acquire)) {
            voice->fade_.jumpTo(0.0f);
        }
    }
    releaseFinishedVoices(false);
}

void Mixer::acceptNewVoices() noexcept {
    Voice* oldest = added_.takeAll();
    if (oldest == nullptr) {
        return;
    }
    (last_ != nullptr ? last_->next_ : first_) = oldest;
    Voice* voice = oldest;
    for (;; voice = voice->handoverNext_) {
        // The starting point for a rewind to before the voice's first mark: nothing read yet,
        // ramps as they were created.
        voice->joined_ = VoiceMark{rendered_, 0, voice->gain_, voice->fade_};
        voice->next_ = voice->handoverNext_;
        if (voice->handoverNext_ == nullptr) {
            break;
        }
    }
    last_ = voice;
}

// Split at the marks, which a rewind goes back to.
void Mixer::render(float* stereo, std::size_t frames) noexcept {
    using History = MixerHistory;
    acceptNewVoices();
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    for (std::size_t done = 0; done < frames;) {
        // Suppose marks lie 100 frames apart and rendered_ is 250: a call for 120 frames renders
        // 50, takes the mark at 300, then renders 70. The mark comes before the requests are
        // taken, so it holds the state from before they act.
        const std::size_t intoMark = rendered_ % History::kMarkFrames;
        if (intoMark == 0 && config_.rewindable) {
            takeMark();
        }
        const std::size_t n = std::min(frames - done, History::kMarkFrames - intoMark);
        takeMixCalls();
        renderSpan(stereo + 2 * done, n);
        scaleMix(stereo + 2 * done, n);
        rendered_ += n;
        limiter_.process(stereo + 2 * done, n);
        done += n;
    }
    audible_.store(releaseFinishedVoices(config_.rewindable), std::memory_order_release);
}

void Mixer::renderSpan(float* stereo, std::size_t frames) noexcept {
    for (Voice* voice = first_; voice != nullptr; voice = voice->next_) {
        const bool play = voice->requestedPlaying_.load(std::memory_order_relaxed) &&
                          !voice->removeRequested_.load(std::memory_order_acquire);
        // Repeating this every span is harmless, as a ramp ignores a target it already has.
        // Pausing and removing share this fade; a reversal in mid-fade starts from the present
        // level.
        voice->fade_.rampTo(play ? 1.0f : 0.0f, fadeFrames_);
        voice->gain_.rampTo(voice->requestedGain_.load(std::memory_order_relaxed), gainRampFrames_);
        renderVoice(*voice, stereo, frames);
    }
}

void Mixer::takeMixCalls() noexcept {
    mix_.master.rampTo(requestedMaster_.load(std::memory_order_relaxed), gainRampFrames_);
    const std::uint64_t fade = requestedFade_.load(std::memory_order_relaxed);
    const auto call = static_cast<std::uint16_t>(fade >> 48);
    if (call == mix_.fadeCall) {
        return;
    }
    mix_.fadeCall = call;
    const float level = static_cast<float>((fade >> 32) & 0xFFFF) / 65535.0f;
    // From where the fade is now, even when it already heads for the same level.
    mix_.fade.startTo(level, static_cast<std::int64_t>(fade & UINT32_MAX));
}

// After the voices, before the limiter. At full level, settled, the mix passes untouched.
void Mixer::scaleMix(float* stereo, std::size_t frames) noexcept {
    if (mix_.master.settled() && mix_.fade.settled()) {
        const float g = mix_.master.current() * mix_.fade.current();
        if (g == 1.0f) {
            return;
        }
        for (std::size_t i = 0; i < 2 * frames; ++i) {
            stereo[i] *= g;
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // Both ramps must advance on every frame, even when one of them has already settled.
        const float g = mix_.master.next() * mix_.fade.next();
        stereo[2 * i] *= g;
        stereo[2 * i + 1] *= g;
    }
}

void Mixer::takeMark() noexcept {
    // The slots form a ring: each new mark overwrites the one kMarks marks earlier, and markAt_
    // tells which frame a slot holds now.
    const std::size_t slot = (rendered_ / MixerHistory::kMarkFrames) % MixerHistory::kMarks;
    markAt_[slot] = rendered_;
    limiterAt_[slot] = limiter_.reduction();
    mixAt_[slot] = mix_;
    for (Voice* voice = first_; voice != nullptr; voice = voice->next_) {
        voice->marks_[slot] = VoiceMark{rendered_, voice->read_, voice->gain_, voice->fade_};
    }
}

const VoiceMark& Mixer::markOf(const Voice& voice, std::uint64_t frame) const noexcept {
    // A voice that joined after the mark goes back to how it joined, and so starts earlier.
    if (voice.joined_.at >= frame) {
        return voice.joined_;
    }
    return voice.marks_[(frame / MixerHistory::kMarkFrames) % MixerHistory::kMarks];
}

std::size_t Mixer::rewind(std::size_t frames) noexcept {
    using History = MixerHistory;
    if (!config_.rewindable) {
        return 0;
    }
    const std::uint64_t kept = History::kMarkFrames * (History::kMarks - 1);
    std::uint64_t to = rendered_ - std::min<std::uint64_t>(frames, rendered_);
    to = std::max({to, historyStart_, rendered_ > kept ? rendered_ - kept : 0});
    // Rounded up to a mark, so it may go back less than asked, never more. With marks 100 frames
    // apart, eight slots and rendered_ at 1000, asking for 250 gives 750, then 800, and the result
    // is 200. Asking for 30 rounds up to 1000 and gives 0.
    to = (to + History::kMarkFrames - 1) / History::kMarkFrames * History::kMarkFrames;
    const std::size_t slot = (to / History::kMarkFrames) % History::kMarks;
    if (to >= rendered_ || markAt_[slot] != to) {
        return 0;
    }
    // Every voice is checked before one is changed, so a refusal leaves the whole mixer as it was.
    for (const Voice* voice = first_; voice != nullptr; voice = voice->next_) {
        const VoiceMark& mark = markOf(*voice, to);
        if (mark.at != to && voice->joined_.at < to) {
            return 0;
        }
        if (!voice->source_->canRewind(static_cast<std::size_t>(voice->read_ - mark.read))) {
            return 0;
        }
    }
    for (Voice* voice = first_; voice != nullptr; voice = voice->next_) {
        const VoiceMark mark = markOf(*voice, to);
        voice->source_->rewind(static_cast<std::size_t>(voice->read_ - mark.read));
        voice->read_ = mark.read;
        voice->gain_ = mark.gain;
        voice->fade_ = mark.fade;
        // A voice that joined later now joins at `to`; otherwise its joining frame would lie ahead
        // of rendered_.
        voice->joined_.at = std::min(voice->joined_.at, to);
        // At `to` this voice had not yet been recorded as silent, so the wait in mayRelease() has
        // to start again.
        if (voice->silentSince_ != History::kNever && voice->silentSince_ > to) {
            voice->silentSince_ = History::kNever;
        }
    }
    limiter_.restore(limiterAt_[slot]);
    // This brings back the older fadeCall too, so takeMixCalls() sees a fade requested since the
    // mark as new and starts it from here.
    mix_ = mixAt_[slot];
    const auto back = static_cast<std::size_t>(rendered_ - to);
    rendered_ = to;
    return back;
}

void Mixer::renderVoice(Voice& voice, float* out, std::size_t frames) noexcept {
    // A paused voice holds its place in the loop.
    if (silentForGood(voice.fade_)) {
        return;
    }
    for (std::size_t done = 0; done < frames;) {
        // A voice whose gain is zero is still read, so its place moves on while it is muted,
        // unlike that of a paused one.
        std::size_t n = std::min(kBlockFrames, frames - done);
        if (voice.fade_.target() == 0.0f && !voice.fade_.settled()) {
            // Read no further than the fade-out, so a paused voice resumes where it went quiet.
            n = std::min(n, static_cast<std::size_t>(voice.fade_.remaining()));
        }
        voice.source_->read(scratch_.data(), n);
        voice.read_ += n;
        mixBlock(voice, out + 2 * done, n);
        done += n;
        if (silentForGood(voice.fade_)) {
            return;
        }
    }
}

void Mixer::mixBlock(Voice& voice, float* __restrict out, std::size_t frames) noexcept {
    const float* __restrict in = scratch_.data();
    // Settled ramps give the same factor for the whole block, so one product serves every sample.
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

// A removed voice stays while a rewind could still go back to where it was heard.
bool Mixer::mayRelease(Voice& voice, bool keepHistory) const noexcept {
    if (!keepHistory) {
        return true;
    }
    if (voice.silentSince_ == MixerHistory::kNever) {
        // The first time it is asked about a removed, silent voice, this starts the clock; the
        // voice is let go once kFrames more have been rendered.
        voice.silentSince_ = rendered_;
    }
    return rendered_ - voice.silentSince_ >= MixerHistory::kFrames;
}

// Hands back voices whose removal fade has finished; tells whether any voice is still heard.
bool Mixer::releaseFinishedVoices(bool keepHistory) noexcept {
    bool audible = false;
    Voice* releasedFirst = nullptr;
    Voice* releasedLast = nullptr;
    Voice* kept = nullptr;
    for (Voice* voice = first_; voice != nullptr;) {
        // Read before the voice is handed over, because its new owner may delete it.
        Voice* next = voice->next_;
        const bool silent = silentForGood(voice->fade_);
        if (silent && voice->removeRequested_.load(std::memory_order_acquire) &&
            mayRelease(*voice, keepHistory)) {
            (kept != nullptr ? kept->next_ : first_) = next;
            // Chained latest first, as takeAll() expects, so the voices come out in list order.
            // The link of releasedLast is filled in by pushChain().
            voice->handoverNext_ = releasedFirst;
            releasedFirst = voice;
            if (releasedLast == nullptr) {
                releasedLast = voice;
            }
        } else {
            // A voice settled at zero gain counts as unheard even while it plays, and so does a
            // removed one kept just for its history.
            audible = audible || !(silent || silentForGood(voice->gain_));
            kept = voice;
        }
        voice = next;
    }
    last_ = kept;
    if (releasedFirst != nullptr) {
        dropped_.pushChain(releasedFirst, releasedLast);
    }
    return audible;
}

} // namespace velkin::engine
