#include "sound_render.h"

#include <algorithm>
#include <cmath>

namespace velkin::render {

namespace {

constexpr int kProgramRate = 48000;

std::size_t framesOf(double seconds) {
    return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kProgramRate));
}

} // namespace

engine::EngineConfig programConfig() {
    engine::EngineConfig config;
    config.mixer.sampleRate = kProgramRate;
    config.mixer.rewindable = true;
    return config;
}

std::string renderSound(const RenderJob& job, const OfflineRenderer::BlockSink& sink) {
    engine::EngineConfig config = programConfig();
    // Without a seed the engine takes a new one, as the program does every run.
    config.variationSeed = job.seed.value_or(0);
    engine::AudioEngine engine(config);
    engine.setVariation(job.vary);

    const std::size_t total = framesOf(job.seconds);
    std::size_t handed = 0;
    // The renderer works in whole blocks; the last one is cut to the job's length.
    OfflineRenderer renderer(engine, config.mixer.limiterThreshold,
                             [&](const float* stereo, std::size_t frames) {
                                 const std::size_t take = std::min(frames, total - handed);
                                 if (take > 0) {
                                     sink(stereo, take);
                                 }
                                 handed += take;
                             });
    engine.addVoice(engine.load(job.path), job.gain, true);
    renderer.render(std::min(total, framesOf(job.handoverAfterSeconds)));
    engine.waitForClips();
    if (renderer.renderedFrames() < total) {
        renderer.render(total - renderer.renderedFrames());
    }
    return renderer.firstBadSample();
}

} // namespace velkin::render
