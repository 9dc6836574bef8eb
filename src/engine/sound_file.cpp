/*
 * Opens an audio file through libsndfile and hands out its frames from the single read position
 * kept inside the handle. The constructor checks the path, then the header, then the library's
 * log, and throws before any frame is read. Both read overloads, rewind and checkEndIsReachable
 * move that same position, so the end check belongs before reading starts. A read does not throw
 * on a decoder error, so callers ask decodeFailed or throwIfDecodeFailed once frames stop coming.
 */
#include "engine/sound_file.h"

#include "engine/load_error.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sndfile.h>
#include <utility>

namespace velkin::engine {

namespace {

// Bounds one read of a file with more than two channels, and so the size of wide_.
constexpr std::size_t kChunkFrames = 4096;
// Tag-less MP3 lengths are estimated from the bit rate, so only a clear shortfall counts.
constexpr double kMpegShortfallTolerance = 0.9;
// Heap a libsndfile handle holds once decoding, measured with libsndfile 1.2 (Debian 12):
// the handle itself, plus what each codec's decoder keeps. FLAC's grows with the channels,
// most of it once the file has been rewound for the first time.
constexpr std::size_t kHandleBytes = 12 * 1024;
constexpr std::size_t kFlacBytes = 32 * 1024;
constexpr std::size_t kFlacPerChannelBytes = 280 * 1024;
constexpr std::size_t kVorbisBytes = 176 * 1024;
constexpr std::size_t kMpegBytes = 76 * 1024;

// The error_code overloads keep filesystem failures from escaping as another exception type. Links
// are followed, so a link to a regular file passes.
void checkPlainFile(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        throw LoadError(path, "file not found");
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw LoadError(path, "not a regular file");
    }
    if (std::filesystem::file_size(path, error) == 0) {
        throw LoadError(path, "file is empty");
    }
}

} // namespace

SoundFile::SoundFile(std::string path) : path_(std::move(path)) {
    checkPlainFile(path_);
    SF_INFO info{};
    handle_ = sf_open(path_.c_str(), SFM_READ, &info);
    if (handle_ == nullptr) {
        // With no handle to ask, sf_strerror(nullptr) gives the reason for the failed open.
        throw LoadError(path_,
                        std::string("not a readable audio file (") + sf_strerror(nullptr) + ")");
    }
    format_ = info.format;
    sampleRate_ = info.samplerate;
    fileChannels_ = info.channels;
    outChannels_ = std::min(info.channels, 2);
    declaredFrames_ = info.frames;
    // A throwing constructor never runs the destructor, so this check and the next close the
    // handle themselves.
    if (sampleRate_ <= 0 || fileChannels_ <= 0) {
        sf_close(handle_);
        throw LoadError(path_, "invalid sample rate or channel count");
    }
    if (headerLooksTruncated()) {
        sf_close(handle_);
        throw LoadError(path_, "file is truncated (shorter than its header says)");
    }
    if (fileChannels_ > 2) {
        wide_.resize(kChunkFrames * static_cast<std::size_t>(fileChannels_));
    }
}

// The source's handle becomes null, so its destructor does not close the file a second time.
SoundFile::SoundFile(SoundFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, nullptr)),
      format_(other.format_), sampleRate_(other.sampleRate_), fileChannels_(other.fileChannels_),
      outChannels_(other.outChannels_), declaredFrames_(other.declaredFrames_),
      wide_(std::move(other.wide_)) {}

SoundFile::~SoundFile() {
    if (handle_ != nullptr) {
        sf_close(handle_);
    }
}

bool SoundFile::holdsPlain16BitSamples() const {
    const int container = format_ & SF_FORMAT_TYPEMASK;
    const bool plainContainer = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX ||
                                container == SF_FORMAT_RF64 || container == SF_FORMAT_AIFF;
    return plainContainer && (format_ & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

// The container does not matter here, so 16-bit FLAC qualifies. More than two channels do not, as
// the 16-bit read drops none.
bool SoundFile::reads16BitExactly() const {
    return (format_ & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 && fileChannels_ <= 2;
}

// A six-channel FLAC counts 32 + 6 * 280 = 1712 KiB, plus 96 KiB for wide_ (4096 * 6 floats).
std::size_t SoundFile::memoryBytes() const {
    std::size_t decoder = kHandleBytes;
    switch (format_ & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_FLAC:
        decoder = kFlacBytes + kFlacPerChannelBytes * static_cast<std::size_t>(fileChannels_);
        break;
    case SF_FORMAT_OGG:
        decoder = kVorbisBytes;
        break;
    case SF_FORMAT_MPEG:
        decoder = kMpegBytes;
        break;
    default:
        break;
    }
    return decoder + wide_.capacity() * sizeof(float);
}

bool SoundFile::isMpeg() const {
    return (format_ & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
}

// libsndfile quietly shortens a WAV/AIFF whose data chunk runs past the end of the file and
// only notes it in its log ("data : N (should be M)").
bool SoundFile::headerLooksTruncated() const {
    char log[4096] = {};
    sf_command(handle_, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* line = log; line != nullptr && *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? end : line + std::strlen(line));
        // rfind with position 0 tests only the start of the line: "data" is the WAV chunk, "SSND"
        // the AIFF one.
        const bool dataLine = text.rfind("data", 0) == 0 || text.rfind("SSND", 0) == 0;
        if (dataLine && text.find("should be") != std::string::npos) {
            return true;
        }
        line = end ? end + 1 : nullptr;
    }
    return false;
}

std::size_t SoundFile::read(float* out, std::size_t frames) {
    if (fileChannels_ <= 2) {
        return static_cast<std::size_t>(
            sf_readf_float(handle_, out, static_cast<sf_count_t>(frames)));
    }
    // Wide files give at most 4096 frames a call, so a short count is not the end: 10000 frames
    // take three calls, 4096 + 4096 + 1808.
    const std::size_t want = std::min(frames, kChunkFrames);
    const auto got = static_cast<std::size_t>(
        sf_readf_float(handle_, wide_.data(), static_cast<sf_count_t>(want)));
    for (std::size_t i = 0; i < got; ++i) {
        out[2 * i] = wide_[i * fileChannels_];
        out[2 * i + 1] = wide_[i * fileChannels_ + 1];
    }
    return got;
}

// Samples go straight to `out`, which needs room for `frames` times the file's own channel count.
std::size_t SoundFile::read(std::int16_t* out, std::size_t frames) {
    return static_cast<std::size_t>(sf_readf_short(handle_, out, static_cast<sf_count_t>(frames)));
}

void SoundFile::rewind() {
    sf_seek(handle_, 0, SEEK_SET);
}

bool SoundFile::decodeFailed() const {
    return sf_error(handle_) != SF_ERR_NO_ERROR;
}

void SoundFile::throwIfDecodeFailed() const {
    if (decodeFailed()) {
        throw LoadError(path_, std::string("cannot be decoded: damaged or truncated (") +
                                   sf_strerror(handle_) + ")");
    }
}

void SoundFile::checkEndIsReachable() {
    constexpr std::int64_t kUnknownLength = std::int64_t{1} << 48;
    // Without a believable length there is no end to test, so the file passes.
    if (declaredFrames_ <= 0 || declaredFrames_ >= kUnknownLength) {
        return;
    }
    const double tolerance = isMpeg() ? kMpegShortfallTolerance : 1.0;
    // For 1000 declared frames this is frame 999, the last one, or 899 for MPEG. The max keeps a
    // one-frame MPEG at 0 instead of -1.
    const auto nearEnd = std::max<sf_count_t>(
        0, static_cast<sf_count_t>(static_cast<double>(declaredFrames_) * tolerance) - 1);
    // libsndfile writes every channel of a frame, including those read() would drop.
    std::vector<float> frame(static_cast<std::size_t>(fileChannels_));
    // A seek alone may succeed where no data follows, so one frame is decoded there too.
    const bool reached = sf_seek(handle_, nearEnd, SEEK_SET) == nearEnd &&
                         sf_readf_float(handle_, frame.data(), 1) == 1 &&
                         sf_error(handle_) == SF_ERR_NO_ERROR;
    if (!reached) {
        throw LoadError(path_, "file is truncated (its end cannot be reached)");
    }
    // The next read starts at the first frame again; after a throw the position stays wherever the
    // probe left it.
    rewind();
}

} // namespace velkin::engine
