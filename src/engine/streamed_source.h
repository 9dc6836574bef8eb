#pragma once

#include "engine/clip.h"
#include "engine/loop_producer.h"
#include "engine/spsc_ring.h"
#include "engine/stream_worker.h"
#include "engine/varied_loop.h"
#include "engine/voice_source.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace velkin::engine {

// Plays a file from disk: a worker thread decodes (and resamples) ahead into a ring of
// stereo frames, looping the file forever; the audio thread only takes from the ring. It
// can start the moment the file is open, and its memory stays the same whatever the file's
// length.
//
// A source that may hand over to memory switches, on the audio thread, to the clip offered
// through its handoff: at the loop position it has reached, where the clip holds the very
// samples the stream would have played. The worker then lets go of the stream's buffers.
class StreamedSource : public VoiceSource, public StreamWorker::Source {
  public:
    enum class Handover { Never, ToClip };

    // Fills part of the ring, so playback can start at once. Keeps the last `keepFrames`
    // frames read, beyond the buffer, so that they can be read again. Throws LoadError
    // naming the file.
    StreamedSource(SoundFile file, int outputRate, std::size_t bufferFrames,
                   Handover handover = Handover::Never, std::size_t keepFrames = 0,
                   VariationSwitch vary = nullptr, std::uint64_t seed = 0);

    void read(float* stereo, std::size_t frames) noexcept override;
    bool canRewind(std::size_t frames) const noexcept override;
    void rewind(std::size_t frames) noexcept override;
    std::size_t ownMemoryBytes() const override {
        return ownBytes_.load(std::memory_order_relaxed);
    }

    // Control side.
    const std::string& path() const { return path_; }
    // Output frames per pass of the loop; 0 when the file does not tell its length.
    std::size_t loopFrames() const { return loopFrames_; }
    // Where the clip to switch to is to be offered; null for a source that streams for good.
    const std::shared_ptr<ClipHandoff>& clipHandoff() const { return handoff_; }
    // Whether the audio thread has switched to the clip.
    bool playsFromClip() const { return switched_.load(std::memory_order_acquire); }
    // How the clip plays once taken up; read it only while nothing renders.
    const VariedLoop& loop() const { return loop_; }
    // Frames the audio thread had to replace by silence because the ring ran dry.
    std::size_t underrunFrames() const { return underruns_.load(std::memory_order_relaxed); }

    // Worker thread: tops the ring up; returns the frames added. A file that breaks while
    // playing (deleted, unreadable) leaves the source silent rather than failing the worker.
    std::size_t refill() noexcept override;
    // Worker thread: once the source plays from its clip and the stream's buffers are gone,
    // it needs the worker no more.
    bool doneStreaming() const override { return producer_ == nullptr; }
    // Worker thread: whether the audio thread has read from the ring since the last refill.
    bool readSinceLastRefill() const override;

  private:
    static constexpr std::size_t kReadBlockFrames = 256;

    std::size_t fill(std::size_t upToFrames);
    std::size_t pushChunk();
    void takeClipWhenReady() noexcept;
    void releaseStream();
    void countMemory();

    std::string path_;
    std::size_t loopFrames_ = 0;
    std::size_t unsettledFrames_ = 0;
    std::size_t freeAfterRefill_ = 0;
    std::unique_ptr<LoopProducer> producer_;
    std::unique_ptr<SpscRing<std::int16_t>> ring_;
    std::vector<std::int16_t> chunk_;
    std::vector<std::int16_t> stereo_;
    std::shared_ptr<ClipHandoff> handoff_;
    std::atomic<bool> switched_{false};
    std::atomic<std::size_t> ownBytes_{0};
    std::atomic<std::size_t> underruns_{0};
    bool broken_ = false;
    // Audio thread only.
    std::size_t streamedFrames_ = 0;
    const Clip* clip_ = nullptr;
    // How the clip plays once taken up: varied, from the position the stream had reached.
    VariedLoop loop_;
    std::array<std::int16_t, 2 * kReadBlockFrames> block_{};
};

} // namespace velkin::engine
