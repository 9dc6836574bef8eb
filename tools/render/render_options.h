#pragma once

#include "render_output.h"
#include "sound_render.h"

#include <string>
#include <vector>

namespace velkin::render {

struct RenderOptions {
    std::vector<std::string> sounds; // catalog ids, in the order given
    std::string assetDir;
    RenderJob job; // each sound's, but for the file
    RenderOutput::Samples samples = RenderOutput::Samples::Float32;
    std::string out;    // the one sound's file, or "-"
    std::string outDir; // or each sound to <outDir>/<id>.wav
};

extern const char* const renderUsage;

// Throws std::invalid_argument saying what is wrong with the arguments.
RenderOptions parseRenderOptions(const std::vector<std::string>& args,
                                 const std::string& defaultAssetDir);

} // namespace velkin::render
