#pragma once

#include "engine/audio_engine.h"
#include "offline_render.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velkin::render {

// One sound played alone for a while, as the program plays it.
struct RenderJob {
    std::string path;
    double seconds = 600.0;
    bool vary = true;
    std::optional<std::uint64_t> seed; // above 0
    float gain = 1.0f;
    // How long the voice plays from its file before its clip is waited for: the program's
    // voice streams while the clip is built in the background, then switches to it.
    double handoverAfterSeconds = 0.5;
};

// The engine as the program sets it up on a PulseAudio server at 48 kHz, able to go back
// over what it queued.
engine::EngineConfig programConfig();

// Hands every frame of the job's render to `sink`, exactly the job's length. Returns the
// first sample out of range (not a number, or louder than the limiter lets through), or
// nothing. Throws engine::LoadError when the file cannot be played.
std::string renderSound(const RenderJob& job, const OfflineRenderer::BlockSink& sink);

} // namespace velkin::render
