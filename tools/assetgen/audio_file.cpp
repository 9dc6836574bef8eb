#include "audio_file.h"

#include "library_lock.h"
#include "ogg_serial.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <string>

namespace velkin::assetgen {

namespace {

// libvorbis crashes on a single very large write, so everything goes in modest chunks.
constexpr std::size_t chunkFrames = 4096;
constexpr std::uint32_t oggSerial = 0x56454C4BU;

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

int sndfileFormat(Container c) {
    switch (c) {
    case Container::Wav:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case Container::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case Container::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    throw std::logic_error("unknown container");
}

void configureEncoder(SNDFILE* f, Container c) {
    double level = 0.0;
    switch (c) {
    case Container::Wav:
        return;
    case Container::Flac:
        level = 1.0; // smallest files; encoding time is no concern here
        break;
    case Container::OggVorbis:
        level = 0.6; // Vorbis quality 4
        break;
    case Container::Mp3: {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        level = 0.5; // 160 kbit/s
        break;
    }
    }
    if (!sf_command(f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
        throw std::runtime_error("encoder refused its compression level");
    }
}

std::vector<float> interleave(const Stereo& audio, std::size_t from, std::size_t count) {
    std::vector<float> out(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
        out[2 * k] = audio.l[from + k];
        out[2 * k + 1] = audio.r[from + k];
    }
    return out;
}

} // namespace

Container containerFor(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? "" : fileName.substr(dot + 1);
    if (ext == "wav") {
        return Container::Wav;
    }
    if (ext == "flac") {
        return Container::Flac;
    }
    if (ext == "ogg") {
        return Container::OggVorbis;
    }
    if (ext == "mp3") {
        return Container::Mp3;
    }
    throw std::invalid_argument("no audio container for " + std::string(fileName));
}

double sampleRateFor(Container container) {
    return container == Container::OggVorbis ? 44100.0 : 48000.0;
}

void writeAudio(const std::filesystem::path& path, const Stereo& audio, double sampleRate,
                Container container) {
    const std::lock_guard hold(libraryLock());
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 2;
    info.format = sndfileFormat(container);
    {
        SndfilePtr f(sf_open(path.c_str(), SFM_WRITE, &info));
        if (!f) {
            throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
        }
        configureEncoder(f.get(), container);
        for (std::size_t at = 0; at < audio.frames(); at += chunkFrames) {
            const std::size_t count = std::min(chunkFrames, audio.frames() - at);
            const auto chunk = interleave(audio, at, count);
            if (sf_writef_float(f.get(), chunk.data(), static_cast<sf_count_t>(count)) !=
                static_cast<sf_count_t>(count)) {
                throw std::runtime_error("short write to " + path.string());
            }
        }
    }
    if (container == Container::OggVorbis) {
        setOggSerial(path, oggSerial);
    }
}

Decoded readAudio(const std::filesystem::path& path) {
    const std::lock_guard hold(libraryLock());
    SF_INFO info{};
    SndfilePtr f(sf_open(path.c_str(), SFM_READ, &info));
    if (!f || info.channels != 2) {
        throw std::runtime_error("cannot read stereo audio from " + path.string());
    }
    Decoded out;
    out.sampleRate = info.samplerate;
    std::vector<float> chunk(2 * chunkFrames);
    sf_count_t got = 0;
    // Read to the end rather than trusting the header's frame count.
    while ((got = sf_readf_float(f.get(), chunk.data(), chunkFrames)) > 0) {
        for (sf_count_t k = 0; k < got; ++k) {
            out.audio.l.push_back(chunk[2 * k]);
            out.audio.r.push_back(chunk[2 * k + 1]);
        }
    }
    return out;
}

Loudness measureLoudness(const Stereo& audio, double sampleRate) {
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(2, static_cast<unsigned long>(sampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    for (std::size_t at = 0; at < audio.frames(); at += chunkFrames) {
        const std::size_t count = std::min(chunkFrames, audio.frames() - at);
        const auto chunk = interleave(audio, at, count);
        ebur128_add_frames_float(state.get(), chunk.data(), count);
    }
    Loudness out{};
    ebur128_loudness_global(state.get(), &out.integratedLufs);
    double peak = 0.0;
    for (unsigned ch = 0; ch < 2; ++ch) {
        double p = 0.0;
        ebur128_true_peak(state.get(), ch, &p);
        peak = std::max(peak, p);
    }
    out.truePeakDb = 20.0 * std::log10(std::max(peak, 1e-12));
    return out;
}

} // namespace velkin::assetgen
