// What a streamed voice says it holds against what the heap says it holds. The decoder and
// the resampler keep most of it inside libsndfile and soxr, where nothing reports it; a
// count that leaves them out (or misjudges one codec) makes every streamed voice look like
// memory the engine does not own.
#include "engine/sound_file.h"
#include "engine/streamed_source.h"
#include "sound_fixtures.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>

namespace velkin::engine {
namespace {

using testing::TempDir;

constexpr int kOutputRate = 48000;
constexpr std::size_t kBufferFrames = 48000;
// The estimates are per codec and per channel; the libraries' real use varies a little
// with the rate and the content.
constexpr double kTolerance = 0.2;

struct StreamCase {
    std::string extension;
    int fileRate;
    int channels;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.extension << " at " << c.fileRate << " Hz, " << c.channels << " channel(s)";
}

// Large blocks come straight from mmap and are counted apart.
std::size_t heapInUse() {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class StreamMemory : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamMemory, CountsWhatTheDecoderAndResamplerHold) {
    const StreamCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop." + c.extension);
    const auto frames = static_cast<std::size_t>(3 * c.fileRate);
    testing::writeSound(path, testing::formatFor(c.extension), c.fileRate, frames,
                        testing::periodicSines(frames), c.channels);

    std::vector<float> out(2 * kBufferFrames / 2);
    const std::size_t before = heapInUse();
    auto stream = std::make_unique<StreamedSource>(SoundFile(path), kOutputRate, kBufferFrames);
    // Drained and topped up a few times: the libraries allocate most of their state on the
    // first chunks, not when they open.
    for (int round = 0; round < 4; ++round) {
        stream->refill();
        stream->read(out.data(), kBufferFrames / 2);
    }
    stream->refill();
    const auto held = static_cast<double>(heapInUse() - before);
    const auto counted = static_cast<double>(stream->ownMemoryBytes());
    EXPECT_NEAR(counted, held, kTolerance * held) << "counted " << counted << ", heap " << held;
}

INSTANTIATE_TEST_SUITE_P(Files, StreamMemory,
                         ::testing::Values(StreamCase{"wav", 48000, 2}, StreamCase{"wav", 44100, 1},
                                           StreamCase{"wav", 22050, 2},
                                           StreamCase{"flac", 48000, 2},
                                           StreamCase{"flac", 44100, 1},
                                           StreamCase{"ogg", 48000, 2}, StreamCase{"ogg", 44100, 2},
                                           StreamCase{"mp3", 44100, 2},
                                           StreamCase{"mp3", 48000, 1}),
                         [](const auto& info) {
                             return info.param.extension + "_" +
                                    std::to_string(info.param.fileRate) + "_" +
                                    std::to_string(info.param.channels) + "ch";
                         });

} // namespace
} // namespace velkin::engine
