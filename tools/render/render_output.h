#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace velkin::render {

// Where rendered stereo frames go: a WAV file, or raw 32-bit floats on standard output.
class RenderOutput {
  public:
    enum class Samples { Float32, Pcm16 };

    // "-" is standard output (raw interleaved 32-bit floats, native byte order). Throws
    // std::runtime_error naming the file when it cannot be written.
    RenderOutput(const std::string& path, int sampleRate, Samples samples);
    ~RenderOutput();
    RenderOutput(const RenderOutput&) = delete;
    RenderOutput& operator=(const RenderOutput&) = delete;

    void write(const float* stereo, std::size_t frames);
    // Throws std::runtime_error when something could not be written.
    void close();

  private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    std::FILE* raw_ = nullptr;
    bool failed_ = false;
};

} // namespace velkin::render
