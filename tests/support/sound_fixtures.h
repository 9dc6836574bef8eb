#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velkin::engine::testing {

// A fresh folder under the system temp dir, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

struct FileFormat {
    std::string extension;
    int sndfileFormat;
};
// WAV and FLAC (16-bit), Ogg Vorbis, MP3.
const std::vector<FileFormat>& allFormats();
const FileFormat& formatFor(const std::string& extension);

// Left and right sample of frame i of a loop `frames` long.
using Signal = std::function<void(std::size_t i, float& left, float& right)>;

// Two sines per channel, each a whole number of cycles long, so the loop's end joins its
// start as smoothly as anywhere else.
Signal periodicSines(std::size_t frames, float amplitude = 0.3f);

void writeSound(const std::string& path, const FileFormat& format, int rate, std::size_t frames,
                const Signal& signal, int channels = 2);

// Every frame of the file as interleaved stereo, read until the decoder gives nothing.
std::vector<float> decodeStereo(const std::string& path);

void writeBytes(const std::string& path, const std::string& bytes);
// The first `fraction` of a file's bytes, written to a new file.
void writeTruncatedCopy(const std::string& from, const std::string& to, double fraction);

// A file that cannot be played, for tables of load failures.
struct BrokenSound {
    std::string name;
    // Makes the file at `path`; a playable sound sits at `good` to start from.
    std::function<void(const std::string& path, const std::string& good)> make;
    // What the failure message must say.
    std::string reason;
};
void PrintTo(const BrokenSound& sound, std::ostream* out);
// Makes the broken file from the first `fraction` of the good one's bytes.
std::function<void(const std::string&, const std::string&)> truncatedTo(double fraction);

// Largest |x[i+1] - x[i]| over channel samples of frames [from, to).
float largestStep(const std::vector<float>& stereo, std::size_t from, std::size_t to);

} // namespace velkin::engine::testing
