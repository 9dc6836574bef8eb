/*
 * Sends interleaved stereo floats either to libsndfile or straight to stdout, depending on which
 * of two handles the constructor set. Write failures are only remembered in a flag, and close()
 * reports them once at the end, so a caller must call it to learn whether the render is complete.
 */
#include "render_output.h"

#include <sndfile.h>
#include <stdexcept>

namespace velkin::render {

RenderOutput::RenderOutput(const std::string& path, int sampleRate, Samples samples) : path_(path) {
    if (path == "-") {
        raw_ = stdout;
        return;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (samples == Samples::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    }
    // A float beyond full scale becomes the loudest 16-bit sample, not a wrapped one.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// Releases a file left open, for example during an exception, without reporting errors.
RenderOutput::~RenderOutput() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
}

void RenderOutput::write(const float* stereo, std::size_t frames) {
    if (raw_ != nullptr) {
        // One item is a whole stereo frame of 8 bytes, so the result compares directly with
        // frames.
        failed_ |= std::fwrite(stereo, sizeof(float) * 2, frames, raw_) != frames;
        return;
    }
    const auto count = static_cast<sf_count_t>(frames);
    failed_ |= sf_writef_float(file_, stereo, count) != count;
}

void RenderOutput::close() {
    if (raw_ != nullptr) {
        failed_ |= std::fflush(raw_) != 0;
        raw_ = nullptr;
    } else if (file_ != nullptr) {
        failed_ |= sf_close(file_) != 0;
        // Cleared so the destructor doesn't close it again.
        file_ = nullptr;
    }
    if (failed_) {
        throw std::runtime_error((path_ == "-" ? std::string("standard output") : path_) +
                                 ": could not write the whole render");
    }
}

} // namespace velkin::render
