#pragma once

#include "engine/resampler.h"
#include "engine/sound_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkin::engine {

// One sound file as an endless loop at the output rate, made chunk after chunk as 16-bit
// samples of one or two channels; loop position 0 is the file's first frame. Two producers
// of the same file and rate make the very same samples, which is what lets a voice that
// streams hand over to a clip built by another producer without the smallest step.
class LoopProducer {
  public:
    // Throws LoadError naming the file.
    LoopProducer(SoundFile file, int outputRate);

    const std::string& path() const { return file_.path(); }
    int channels() const { return file_.channels(); }
    std::int64_t declaredFrames() const { return file_.declaredFrames(); }
    // Output frames per pass of the loop; 0 when the file does not tell its length.
    std::size_t loopFrames() const { return loopFrames_; }
    // The first frames come out of a resampler that has not yet heard the end of the loop,
    // so they only approach what the same positions sound like on later passes.
    std::size_t unsettledFrames() const { return unsettledFrames_; }
    // The most frames one call to produce() can give.
    std::size_t maxChunkFrames() const;

    // What the decoder, the resampler and the chunk buffers hold on the heap.
    std::size_t memoryBytes() const;

    // The next frames of the loop, interleaved, replacing what `out` held; may be none
    // while the resampler fills up. Throws LoadError when the file yields no audio at all.
    void produce(std::vector<std::int16_t>& out);

    // Frames the file gave from its start to its end; 0 until the end was reached once.
    std::size_t fileFramesRead() const { return firstPassFrames_; }
    // Whether the decoder reported damage on the way to the end the first time.
    bool firstPassDamaged() const { return firstPassDamaged_; }

  private:
    // One chunk of the file into `out`, starting over at its end.
    template <typename Sample> void readLooping(Sample* out);

    SoundFile file_;
    std::unique_ptr<StreamResampler> resampler_;
    std::size_t loopFrames_ = 0;
    std::size_t unsettledFrames_ = 0;
    // Where the file's samples are 16-bit already and nothing is resampled, they go
    // straight through.
    bool direct16_ = false;
    std::vector<float> input_;
    std::vector<float> resampled_;
    std::size_t passFrames_ = 0;
    std::size_t firstPassFrames_ = 0;
    bool firstPassDamaged_ = false;
};

} // namespace velkin::engine
