/*
 * Saves stereo loops as WAV, FLAC, Ogg Vorbis or MP3, reads stereo files back and measures
 * loudness. A file name gives a Container, and that choice then fixes the sample rate, the loop
 * length granularity and the writer. PCM goes through libsndfile here, while the lossy formats are
 * passed to their own loop writers. Audio is held as two separate sides but the libraries want it
 * interleaved, so it passes through a small chunk buffer. The libsndfile work runs under
 * libraryLock(), held for a whole file at a time.
 */
#include "audio_file.h"

#include "library_lock.h"
#include "mp3_loop.h"
#include "vorbis_loop.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <string>

namespace velkin::assetgen {

namespace {

constexpr std::size_t chunkFrames = 4096;

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Reads frames from..from+count without a bounds check, so callers clamp the count at the end of
// the audio first.
std::vector<float> interleave(const Stereo& audio, std::size_t from, std::size_t count) {
    std::vector<float> out(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
        out[2 * k] = audio.l[from + k];
        out[2 * k + 1] = audio.r[from + k];
    }
    return out;
}

// 16-bit PCM, as WAV or FLAC: lossless, so the file wraps exactly as the loop does.
void writePcm(const std::filesystem::path& path, const Stereo& audio, double sampleRate,
              int format) {
    // Held until the return because sf_strerror(nullptr) reads an error state shared by the whole
    // library. The file handle is declared later, so it is closed before the lock is let go, on a
    // throw as well.
    const std::lock_guard hold(libraryLock());
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 2;
    info.format = format | SF_FORMAT_PCM_16;
    SndfilePtr f(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!f) {
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    }
    double level = 1.0; // smallest FLAC files; encoding time is no concern here
    // Has to come before the first write: libsndfile takes a compression level only until audio
    // data arrives.
    if (format == SF_FORMAT_FLAC &&
        !sf_command(f.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
        throw std::runtime_error("the FLAC encoder refused its compression level");
    }
    for (std::size_t at = 0; at < audio.frames(); at += chunkFrames) {
        // With 10000 frames the chunks are 4096, 4096 and 1808.
        const std::size_t count = std::min(chunkFrames, audio.frames() - at);
        const auto chunk = interleave(audio, at, count);
        if (sf_writef_float(f.get(), chunk.data(), static_cast<sf_count_t>(count)) !=
            static_cast<sf_count_t>(count)) {
            throw std::runtime_error("short write to " + path.string());
        }
    }
}

} // namespace

// Takes what follows the last dot and compares it case-sensitively: "a.b.ogg" is Vorbis, while
// "LOOP.WAV" and a name with no dot throw.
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

std::size_t loopQuantumFor(Container container) {
    switch (container) {
    case Container::OggVorbis:
        return vorbisLoopQuantum;
    case Container::Mp3:
        return mp3LoopQuantum;
    case Container::Wav:
    case Container::Flac:
        return 1;
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn when a
    // new container is left unhandled.
    throw std::logic_error("unknown container");
}

std::size_t writeAudio(const std::filesystem::path& path, const Stereo& audio, double sampleRate,
                       Container container) {
    switch (container) {
    case Container::Wav:
        writePcm(path, audio, sampleRate, SF_FORMAT_WAV);
        return 0;
    case Container::Flac:
        writePcm(path, audio, sampleRate, SF_FORMAT_FLAC);
        return 0;
    case Container::OggVorbis:
        return writeVorbisLoop(path, audio, sampleRate);
    case Container::Mp3:
        writeMp3Loop(path, audio, sampleRate);
        return 0;
    }
    throw std::logic_error("unknown container");
}

Decoded readAudio(const std::filesystem::path& path) {
    const std::lock_guard hold(libraryLock());
    SF_INFO info{};
    SndfilePtr f(sf_open(path.c_str(), SFM_READ, &info));
    // The chunk buffer and the de-interleaving below assume two channels, so mono and multichannel
    // files are refused.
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
    // A read of 0 frames means either the end or a failure, and this tells them apart.
    if (sf_error(f.get()) != SF_ERR_NO_ERROR) {
        throw std::runtime_error("cannot decode " + path.string() + ": " + sf_strerror(f.get()));
    }
    return out;
}

Loudness measureLoudness(const Stereo& audio, double sampleRate) {
    // ebur128_destroy wants the address of the pointer, hence the lambda around it.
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
    // The louder side counts. A peak of 0.5 gives -6.02 dB, and the floor puts silence at -240 dB
    // instead of minus infinity.
    out.truePeakDb = 20.0 * std::log10(std::max(peak, 1e-12));
    return out;
}

} // namespace velkin::assetgen
