#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace velkin::engine {

// One open sound file, read as frames of one or two channels (extra channels are dropped):
// as float, or as the exact 16-bit samples where the file holds those. Opening checks what
// can be checked without decoding.
class SoundFile {
  public:
    // Throws LoadError naming the file: missing, empty, not audio, unreadable header.
    explicit SoundFile(std::string path);
    ~SoundFile();
    SoundFile(SoundFile&& other) noexcept;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    SoundFile& operator=(SoundFile&&) = delete;

    const std::string& path() const { return path_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return outChannels_; }
    // What the header claims; a guess for MP3 without a length tag.
    std::int64_t declaredFrames() const { return declaredFrames_; }
    // Whether the samples lie in the file as plain 16-bit PCM (WAV, AIFF): reading them
    // costs no more than copying memory.
    bool holdsPlain16BitSamples() const;
    // Whether the file's samples are 16-bit integers in one or two channels, which
    // read(std::int16_t*) gives exactly.
    bool reads16BitExactly() const;
    // What the open decoder holds on the heap once it is reading: libsndfile keeps its state
    // behind the handle, out of our sight, so this is an estimate by codec.
    std::size_t memoryBytes() const;

    // Up to `frames` frames into `out`; 0 only at the end of the file.
    std::size_t read(float* out, std::size_t frames);
    // The same as 16-bit samples; only where reads16BitExactly().
    std::size_t read(std::int16_t* out, std::size_t frames);
    void rewind();
    // Whether the decoder reported an error while reading.
    bool decodeFailed() const;
    // Throws LoadError when the decoder reported an error while reading.
    void throwIfDecodeFailed() const;

    // Throws LoadError when the end the header promises cannot be reached: a cheap check for
    // truncation when the file is not decoded whole.
    void checkEndIsReachable();

  private:
    bool headerLooksTruncated() const;
    bool isMpeg() const;

    std::string path_;
    SNDFILE* handle_ = nullptr;
    int format_ = 0;
    int sampleRate_ = 0;
    int fileChannels_ = 0;
    int outChannels_ = 0;
    std::int64_t declaredFrames_ = 0;
    std::vector<float> wide_;
};

} // namespace velkin::engine
