// A streamed voice fed by nothing but its worker thread, rendered at the pace of a real
// device for several passes of its loop: no block may find the ring empty, and every frame
// must be the file's. Also with the switch to the clip happening whenever its build ends,
// after the worker has had to feed the voice.
#include "engine/audio_engine.h"
#include "engine/clip_builder.h"
#include "engine/streamed_source.h"
#include "sound_fixtures.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace velkin::engine {
namespace {

using testing::TempDir;

constexpr int kOutputRate = 48000;
constexpr std::size_t kBlockFrames = 480; // 10 ms, a device's usual request

enum class Ending { StreamsForGood, SwitchesToClip };

struct WorkerCase {
    std::string extension;
    int fileRate;
    Ending ending;
};

void PrintTo(const WorkerCase& c, std::ostream* out) {
    *out << c.extension << " at " << c.fileRate << " Hz"
         << (c.ending == Ending::SwitchesToClip ? ", switching to its clip" : ", streamed");
}

// The loop at the output rate as the voice must play it: the decoded file itself, or when
// it is resampled, its clip (whose seams and waveform the seam tests hold to the source).
std::vector<float> expectedLoop(const std::string& path, int fileRate, std::size_t loopFrames) {
    if (fileRate == kOutputRate) {
        return testing::decodeStereo(path);
    }
    const auto clip = buildClip(path, kOutputRate, loopFrames);
    std::vector<float> stereo(2 * clip->frames);
    std::size_t position = 0;
    readLoop(*clip, position, stereo.data(), clip->frames);
    return stereo;
}

class WorkerFedVoice : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkerFedVoice, PlaysEveryFrameOfTheFileInRealTime) {
    const WorkerCase& param = GetParam();
    TempDir dir;
    const std::string path = dir.file("loop." + param.extension);
    // Under half a second per pass, so the run wraps several times.
    const auto fileFrames = static_cast<std::size_t>(param.fileRate * 0.4);
    testing::writeSound(path, testing::formatFor(param.extension), param.fileRate, fileFrames,
                        testing::periodicSines(fileFrames));

    EngineConfig config;
    config.residentLimitSeconds = param.ending == Ending::SwitchesToClip ? 60.0 : 0.0;
    AudioEngine engine(config);
    auto source = engine.load(path);
    auto* stream = dynamic_cast<StreamedSource*>(source.get());
    ASSERT_NE(stream, nullptr);
    const std::size_t loop = stream->loopFrames();
    const std::vector<float> expected = expectedLoop(path, param.fileRate, loop);
    ASSERT_EQ(expected.size(), 2 * loop);
    // A voice at zero plays on but asks for no clip: the switching voice is raised only
    // once what was decoded when it was opened has run out, so the worker has to feed it
    // until its clip is built.
    const bool switching = param.ending == Ending::SwitchesToClip;
    Voice* voice = engine.addVoice(std::move(source), switching ? 0.0f : 1.0f, true);
    const std::size_t raiseAfter = 3 * loop / 2;
    std::size_t raisedAt = 0;

    // At least five passes; a switching voice plays on until it has switched and then
    // another pass.
    const std::size_t minimum = 5 * loop;
    std::vector<float> out;
    std::vector<float> block(2 * kBlockFrames);
    const auto start = std::chrono::steady_clock::now();
    std::size_t switchedBy = 0;
    for (std::size_t done = 0;; done += kBlockFrames) {
        if (switching && raisedAt == 0 && done >= raiseAfter) {
            engine.setGain(voice, 1.0f);
            raisedAt = done;
        }
        if (switching && switchedBy == 0 && stream->playsFromClip()) {
            switchedBy = done;
        }
        const bool longEnough =
            done >= minimum && (!switching || (switchedBy > 0 && done >= switchedBy + loop));
        if (longEnough || done >= 60 * static_cast<std::size_t>(kOutputRate)) {
            break;
        }
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(done * 1000000 / kOutputRate));
        engine.render(block.data(), kBlockFrames);
        out.insert(out.end(), block.begin(), block.end());
    }

    EXPECT_EQ(stream->underrunFrames(), 0u);
    if (switching) {
        EXPECT_GT(switchedBy, raisedAt) << "never switched to its clip, or before it was heard";
    }
    // Once faded in (or raised), every frame is the loop's frame at the same place.
    const auto rampFrames =
        static_cast<std::size_t>(std::ceil(config.mixer.gainRampSeconds * kOutputRate));
    const std::size_t comparedFrom = raisedAt + std::max<std::size_t>(rampFrames, kBlockFrames);
    for (std::size_t i = comparedFrom; i < out.size() / 2; ++i) {
        for (std::size_t c = 0; c < 2; ++c) {
            ASSERT_NEAR(out[2 * i + c], expected[2 * (i % loop) + c], 1.0f / 32768.0f)
                << "frame " << i << " (loop frame " << i % loop << ") channel " << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, WorkerFedVoice,
                         ::testing::Values(WorkerCase{"wav", kOutputRate, Ending::StreamsForGood},
                                           WorkerCase{"flac", kOutputRate, Ending::StreamsForGood},
                                           WorkerCase{"ogg", kOutputRate, Ending::StreamsForGood},
                                           WorkerCase{"mp3", kOutputRate, Ending::StreamsForGood},
                                           WorkerCase{"wav", 44100, Ending::StreamsForGood},
                                           WorkerCase{"ogg", 44100, Ending::StreamsForGood},
                                           WorkerCase{"mp3", 32000, Ending::StreamsForGood},
                                           WorkerCase{"mp3", kOutputRate, Ending::SwitchesToClip},
                                           WorkerCase{"flac", 44100, Ending::SwitchesToClip}),
                         [](const auto& info) {
                             return info.param.extension + "_" +
                                    std::to_string(info.param.fileRate) +
                                    (info.param.ending == Ending::SwitchesToClip ? "_switching"
                                                                                 : "_streamed");
                         });

} // namespace
} // namespace velkin::engine
