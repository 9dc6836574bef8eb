#pragma once

#include "resampler.h"
#include "sound_file.h"
#include "spsc_ring.h"
#include "voice_source.h"

#include <atomic>
#include <memory>
#include <vector>

namespace velkin::engine {

// Plays a long file from disk: a worker thread decodes (and resamples) ahead into a ring
// of stereo frames, looping the file forever; the audio thread only takes from the ring.
// Memory stays the same whatever the file's length.
class StreamedSource : public VoiceSource {
  public:
    // Fills the ring once, so playback can start at once. Throws LoadError naming the file.
    StreamedSource(SoundFile file, int outputRate, std::size_t bufferFrames);

    void read(float* stereo, std::size_t frames) noexcept override;
    std::size_t ownMemoryBytes() const override;

    // Worker thread: tops the ring up; returns the frames added. A file that breaks while
    // playing (deleted, unreadable) leaves the source silent rather than failing the worker.
    std::size_t refill() noexcept;
    std::size_t bufferedFrames() const { return ring_.size() / 2; }
    std::size_t bufferFrames() const { return ring_.capacity() / 2; }
    // Frames the audio thread had to replace by silence because the ring ran dry.
    std::size_t underrunFrames() const { return underruns_.load(std::memory_order_relaxed); }

  private:
    std::size_t fill();
    void produceChunk();

    SoundFile file_;
    std::unique_ptr<StreamResampler> resampler_;
    SpscRing<float> ring_;
    std::vector<float> decoded_;
    std::vector<float> converted_;
    std::vector<float> stereo_;
    std::atomic<std::size_t> underruns_{0};
    bool broken_ = false;
};

} // namespace velkin::engine
