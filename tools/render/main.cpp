// Renders catalog sounds offline through the audio engine, each alone, as the program plays
// them, for the repetition measures in tools/soundcheck. See renderUsage.
#include "catalog/sound_catalog.h"
#include "render_options.h"
#include "sound_render.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>

using namespace velkin;
using namespace velkin::render;

namespace {

std::string fileOf(const std::string& id) {
    return std::string(SoundPreset::byId(id).file);
}

// An explicit `out` wins over `outDir` and is used as it stands, whatever the id; otherwise the id
// names the file, so "rain" becomes rain.wav inside `outDir`.
std::string outputFor(const RenderOptions& options, const std::string& id) {
    if (!options.out.empty()) {
        return options.out;
    }
    return (std::filesystem::path(options.outDir) / (id + ".wav")).string();
}

// 0 when the render was written whole and every sample was in range.
int renderOne(const RenderOptions& options, const std::string& id) {
    // A copy, because the path differs for each sound while the options are shared by the whole
    // run.
    RenderJob job = options.job;
    job.path = (std::filesystem::path(options.assetDir) / fileOf(id)).string();
    const std::string path = outputFor(options, id);
    RenderOutput output(path, programConfig().mixer.sampleRate, options.samples);
    const std::string badSample = renderSound(
        job, [&](const float* stereo, std::size_t frames) { output.write(stereo, frames); });
    output.close();
    // Messages go to standard error because a path of "-" stands for standard output, where text
    // would mix with the audio.
    std::fprintf(stderr, "%s: %.1f s, variation %s -> %s\n", id.c_str(), job.seconds,
                 job.vary ? "on" : "off", path == "-" ? "standard output" : path.c_str());
    // Checked only after the output is closed, so a render with a bad sample still leaves its file
    // to examine.
    if (!badSample.empty()) {
        std::fprintf(stderr, "%s: rendered %s\n", id.c_str(), badSample.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    try {
        options = parseRenderOptions({argv + 1, argv + argc}, VELKIN_RENDER_ASSET_DIR);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "velkin-render: %s\n\n%s", error.what(), renderUsage);
        // Exit status 2 marks a bad command line, apart from the 1 of a failed render.
        return 2;
    }
    if (!options.outDir.empty()) {
        std::filesystem::create_directories(options.outDir);
    }
    int status = 0;
    for (const std::string& id : options.sounds) {
        try {
            // Once set, the failure bit stays: 1 | 0 is still 1, so a later success cannot hide
            // it. An exception is caught per sound, and the remaining ones are still rendered.
            status |= renderOne(options, id);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", id.c_str(), error.what());
            status = 1;
        }
    }
    return status;
}
