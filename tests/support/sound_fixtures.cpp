/*
 * Makes sound files on disk and turns them back into samples. A Signal supplies the samples frame
 * by frame, writeSound encodes them through libsndfile with a format from the allFormats table,
 * and decodeStereo returns a file as interleaved stereo, the layout largestStep scans for jumps.
 * Damaged files are made by copying the leading bytes of a good one. A sound file that can't be
 * opened throws, so a test stops there instead of going on without its fixture.
 */
#include "sound_fixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sndfile.h>
#include <stdexcept>

namespace velkin::engine::testing {

TempDir::TempDir() {
    std::random_device random;
    // Two random numbers keep test processes that run at once out of each other's folders;
    // create_directories would accept an existing folder without complaint.
    path_ = std::filesystem::temp_directory_path() /
            ("velkin-engine-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const std::vector<FileFormat>& allFormats() {
    // Built on first use and kept until the program ends, so the references handed out by
    // formatFor stay valid.
    static const std::vector<FileFormat> formats{
        {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    return formats;
}

const FileFormat& formatFor(const std::string& extension) {
    for (const auto& format : allFormats()) {
        if (format.extension == extension) {
            return format;
        }
    }
    // The extension must match exactly, without a dot: "wav" is found, ".wav" ends here.
    throw std::invalid_argument(extension);
}

Signal periodicSines(std::size_t frames, float amplitude) {
    constexpr double kTwoPi = 6.283185307179586;
    const double n = static_cast<double>(frames);
    // t runs from 0 to just under 1 over the loop, so 110 counts cycles per loop, not hertz: 22050
    // frames played at 44100 Hz give 220 Hz. The two sines together stay within 1.5 times the
    // amplitude, 0.45 for the default 0.3, so nothing clips.
    return [n, amplitude](std::size_t i, float& left, float& right) {
        const double t = static_cast<double>(i) / n;
        left = amplitude * static_cast<float>(std::sin(kTwoPi * 110 * t) +
                                              0.5 * std::sin(kTwoPi * 230 * t + 0.3));
        right = amplitude * static_cast<float>(std::sin(kTwoPi * 170 * t + 1.0) +
                                               0.5 * std::sin(kTwoPi * 290 * t));
    };
}

void writeSound(const std::string& path, const FileFormat& format, int rate, std::size_t frames,
                const Signal& signal, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format.sndfileFormat;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    }
    // In chunks: libvorbis crashes on one huge write.
    constexpr std::size_t kChunk = 4096;
    std::vector<float> chunk(kChunk * static_cast<std::size_t>(channels));
    for (std::size_t start = 0; start < frames; start += kChunk) {
        // The last chunk may be short: 10000 frames go out as 4096, 4096 and 1808.
        const std::size_t n = std::min(kChunk, frames - start);
        for (std::size_t i = 0; i < n; ++i) {
            float left = 0;
            float right = 0;
            signal(start + i, left, right);
            chunk[i * channels] = left;
            if (channels == 2) {
                chunk[i * channels + 1] = right;
            }
        }
        sf_writef_float(file, chunk.data(), static_cast<sf_count_t>(n));
    }
    sf_close(file);
}

std::vector<float> decodeStereo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    }
    std::vector<float> stereo;
    std::vector<float> frame(static_cast<std::size_t>(info.channels) * 1024);
    // Counts on the decoder running dry rather than on info.frames. A mono sample is doubled into
    // both channels; beyond two channels only the first two are kept.
    while (const sf_count_t got = sf_readf_float(file, frame.data(), 1024)) {
        for (sf_count_t i = 0; i < got; ++i) {
            const float left = frame[i * info.channels];
            stereo.push_back(left);
            stereo.push_back(info.channels > 1 ? frame[i * info.channels + 1] : left);
        }
    }
    sf_close(file);
    return stereo;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeTruncatedCopy(const std::string& from, const std::string& to, double fraction) {
    std::ifstream in(from, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The size is rounded down, so half of 1001 bytes is 500.
    writeBytes(to, bytes.substr(0, static_cast<std::size_t>(bytes.size() * fraction)));
}

void PrintTo(const BrokenSound& sound, std::ostream* out) {
    *out << sound.name;
}

std::function<void(const std::string&, const std::string&)> truncatedTo(double fraction) {
    // The maker takes the new path first and the good file second, the reverse of
    // writeTruncatedCopy.
    return [fraction](const std::string& path, const std::string& good) {
        writeTruncatedCopy(good, path, fraction);
    };
}

float largestStep(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    float largest = 0;
    // Writing i + 1 < to keeps an empty range from wrapping the unsigned count; fewer than two
    // frames give 0. Left is compared with left and right with right, and `to` must not exceed the
    // frames in `stereo`.
    for (std::size_t i = from; i + 1 < to; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            largest = std::max(largest, std::fabs(stereo[2 * (i + 1) + c] - stereo[2 * i + c]));
        }
    }
    return largest;
}

} // namespace velkin::engine::testing
