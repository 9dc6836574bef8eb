// A voice starts streaming from its file and switches to the clip in memory once that is
// built: at the loop position it has reached, with the samples it would have streamed, so
// the switch cannot be heard. In every format, in mono, and through the resampler.
#include "engine/audio_engine.h"
#include "engine/clip_builder.h"
#include "engine/streamed_source.h"
#include "sound_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sndfile.h>

namespace velkin::engine {
namespace {

using testing::TempDir;

constexpr int kOutputRate = 48000;
constexpr float kLsb = 1.0f / 32768.0f;

struct HandoverCase {
    std::string extension;
    int fileRate;
    std::size_t fileFrames;
    int channels;
    // When the clip is offered, in passes of the loop: before the first frame, in
    // its first pass, and after it has wrapped twice.
    double offeredAfterPasses;
};

void PrintTo(const HandoverCase& c, std::ostream* out) {
    *out << c.extension << " " << c.fileRate << " Hz " << c.fileFrames << " frames " << c.channels
         << " ch, offered after " << c.offeredAfterPasses << " passes";
}

StreamedSource openStream(const std::string& path, StreamedSource::Handover handover) {
    return StreamedSource(SoundFile(path), kOutputRate, kOutputRate, handover);
}

// Renders in uneven blocks, topping the stream up before each; `beforeBlock` sees the frame
// count so far.
template <typename BeforeBlock>
std::vector<float> render(StreamedSource& source, std::size_t frames, BeforeBlock beforeBlock) {
    std::vector<float> out(2 * frames);
    std::size_t done = 0;
    for (std::size_t block = 1; done < frames; block = block * 5 % 1021 + 1) {
        const std::size_t n = std::min(block, frames - done);
        beforeBlock(done);
        source.refill();
        source.read(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

class StreamToClip : public ::testing::TestWithParam<HandoverCase> {};

TEST_P(StreamToClip, SwitchesAtTheSamePositionWithoutAStep) {
    const HandoverCase& param = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop." + param.extension);
    testing::writeSound(path, testing::formatFor(param.extension), param.fileRate, param.fileFrames,
                        testing::periodicSines(param.fileFrames), param.channels);

    StreamedSource reference = openStream(path, StreamedSource::Handover::Never);
    StreamedSource switching = openStream(path, StreamedSource::Handover::ToClip);
    const std::size_t loop = switching.loopFrames();
    ASSERT_GT(loop, 0u);
    const auto clip = buildClip(path, kOutputRate, loop);
    ASSERT_EQ(clip->frames, loop);

    const auto offerAt = static_cast<std::size_t>(param.offeredAfterPasses * loop);
    const std::size_t total = offerAt + 2 * loop;
    const std::vector<float> expected = render(reference, total, [](std::size_t) {});
    std::size_t switchedAt = 0;
    const std::vector<float> out = render(switching, total, [&](std::size_t done) {
        if (done >= offerAt) {
            switching.clipHandoff()->offer(clip);
        }
        if (switchedAt == 0 && switching.playsFromClip()) {
            switchedAt = done;
        }
    });
    ASSERT_TRUE(switching.playsFromClip());
    ASSERT_GT(switchedAt, 0u);

    // What the stream would have played, to the last bit until it wraps for the first time
    // and within rounding after (its resampler runs on; the clip holds one pass).
    for (std::size_t i = 0; i < total; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_NEAR(out[2 * i + c], expected[2 * i + c], kLsb)
                << "frame " << i << " channel " << c << ", switched at " << switchedAt;
        }
    }
    // And from the switch on, the clip itself at the position the stream had reached.
    const auto width = static_cast<std::size_t>(clip->channels);
    for (std::size_t i = switchedAt; i < total; ++i) {
        const std::size_t at = (i % loop) * width;
        ASSERT_EQ(out[2 * i], fromSample16(clip->samples[at])) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], fromSample16(clip->samples[at + width - 1])) << "frame " << i;
    }
}

std::vector<HandoverCase> handoverCases() {
    std::vector<HandoverCase> cases;
    for (const double passes : {0.0, 0.6, 2.3}) {
        for (const auto& format : testing::allFormats()) {
            cases.push_back({format.extension, kOutputRate, 12000, 2, passes});
        }
        // Through the resampler: 11025 frames become 12000; 10007 share no factor with
        // their 10896.
        cases.push_back({"flac", 44100, 11025, 2, passes});
        cases.push_back({"ogg", 44100, 10007, 2, passes});
        cases.push_back({"mp3", 32000, 8000, 2, passes});
        cases.push_back({"wav", 44100, 10007, 1, passes});
        cases.push_back({"wav", kOutputRate, 9000, 1, passes});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, StreamToClip, ::testing::ValuesIn(handoverCases()),
                         [](const auto& info) {
                             const HandoverCase& c = info.param;
                             return c.extension + "_" + std::to_string(c.fileRate) + "_" +
                                    std::to_string(c.channels) + "ch_" + std::to_string(info.index);
                         });

TEST(StreamToClip, AtTheOutputRateTheClipIsTheDecodedFile) {
    // Independent of the producer: WAV and FLAC decode to 16-bit values exactly.
    for (const std::string extension : {"wav", "flac"}) {
        TempDir dir;
        const std::string path = dir.file("loop." + extension);
        testing::writeSound(path, testing::formatFor(extension), kOutputRate, 7001,
                            testing::periodicSines(7001));
        const std::vector<float> decoded = testing::decodeStereo(path);
        const auto clip = buildClip(path, kOutputRate, 7001);
        ASSERT_EQ(clip->samples.size(), decoded.size()) << extension;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            ASSERT_EQ(fromSample16(clip->samples[i]), decoded[i]) << extension << " sample " << i;
        }
    }
}

struct SilentStart {
    const char* name;
    bool playing;
    float gain;
};

void PrintTo(const SilentStart& start, std::ostream* out) {
    *out << start.name;
}

class ClipOnceHeard : public ::testing::TestWithParam<SilentStart> {};

TEST_P(ClipOnceHeard, ASilentVoiceDecodesNothingUntilItIsHeard) {
    const SilentStart& param = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop.flac");
    testing::writeSound(path, testing::formatFor("flac"), 44100, 22050,
                        testing::periodicSines(22050));
    AudioEngine engine;
    auto source = engine.load(path);
    const auto* stream = dynamic_cast<const StreamedSource*>(source.get());
    ASSERT_NE(stream, nullptr);
    const std::size_t streamBytes = stream->ownMemoryBytes();
    Voice* voice = engine.addVoice(std::move(source), param.gain, param.playing);
    engine.waitForClips();
    EXPECT_EQ(engine.liveClips(), 0u);

    engine.setPlaying(voice, true);
    engine.setGain(voice, 0.5f);
    engine.waitForClips();
    ASSERT_EQ(engine.liveClips(), 1u);
    std::vector<float> out(2 * 6000);
    engine.render(out.data(), 6000);
    EXPECT_TRUE(stream->playsFromClip());
    // The worker lets go of the stream's buffers on its next round.
    engine.refillStreams();
    const std::size_t clipBytes = 2 * 24000 * sizeof(std::int16_t);
    EXPECT_LT(engine.memoryBytes(), clipBytes + streamBytes / 4);
    EXPECT_GE(engine.memoryBytes(), clipBytes);
}

INSTANTIATE_TEST_SUITE_P(Voices, ClipOnceHeard,
                         ::testing::Values(SilentStart{"paused", false, 0.5f},
                                           SilentStart{"at_zero_volume", true, 0.0f},
                                           SilentStart{"paused_at_zero", false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Residence {
    const char* name;
    std::string extension;
    int format; // 0: the format's usual one
    int rate;
    double residentLimitSeconds;
    bool getsAClip;
};

void PrintTo(const Residence& residence, std::ostream* out) {
    *out << residence.name;
}

class WhichFilesGetAClip : public ::testing::TestWithParam<Residence> {};

// Only in memory can a voice wander through its loop, so every loop up to the limit goes
// there, even one whose samples could stream from the page cache as they are.
TEST_P(WhichFilesGetAClip, EveryLoopUpToTheLimitAndNoLongerOne) {
    const Residence& param = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop." + param.extension);
    testing::FileFormat format = testing::formatFor(param.extension);
    if (param.format != 0) {
        format.sndfileFormat = param.format;
    }
    testing::writeSound(path, format, param.rate, 9000, testing::periodicSines(9000));
    EngineConfig config;
    config.residentLimitSeconds = param.residentLimitSeconds;
    AudioEngine engine(config);
    engine.addVoice(engine.load(path), 0.5f, true);
    engine.waitForClips();
    EXPECT_EQ(engine.liveClips(), param.getsAClip ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WhichFilesGetAClip,
    ::testing::Values(Residence{"wav_16_bit_at_the_engine_rate", "wav", 0, kOutputRate, 60, true},
                      Residence{"wav_16_bit_resampled", "wav", 0, 44100, 60, true},
                      Residence{"wav_float_at_the_engine_rate", "wav",
                                SF_FORMAT_WAV | SF_FORMAT_FLOAT, kOutputRate, 60, true},
                      Residence{"flac_16_bit_at_the_engine_rate", "flac", 0, kOutputRate, 60, true},
                      Residence{"longer_than_the_limit", "flac", 0, kOutputRate, 0.1, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velkin::engine
