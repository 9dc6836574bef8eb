// Random control calls from a "UI" thread while an "audio" thread renders, another thread
// frees what the audio thread lets go of, and the stream worker decodes. Built again under
// ThreadSanitizer, where any data race fails the run.
#include "engine/audio_engine.h"
#include "sound_fixtures.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

TEST(EngineUnderStress, RandomControlWhileRenderingKeepsTheMixSaneAndFreesEverything) {
    TempDir dir;
    const std::string shortLoop = dir.file("short.wav");
    const std::string resampled = dir.file("resampled.ogg");
    const std::string streamed = dir.file("streamed.flac");
    // The first two files last 0.2 s each (9600 / 48000 and 8820 / 44100), under the limit set
    // below; the third lasts 1 s and exceeds it.
    testing::writeSound(shortLoop, testing::formatFor("wav"), 48000, 9600,
                        testing::periodicSines(9600));
    testing::writeSound(resampled, testing::formatFor("ogg"), 44100, 8820,
                        testing::periodicSines(8820));
    testing::writeSound(streamed, testing::formatFor("flac"), 44100, 44100,
                        testing::periodicSines(44100));
    const std::vector<std::string> files{shortLoop, resampled, streamed};

    EngineConfig config;
    config.residentLimitSeconds = 0.5; // the one-second file streams
    config.streamBufferSeconds = 0.1;
    AudioEngine engine(config);

    std::atomic<bool> stop{false};
    // The limiter lands every peak on its threshold; nothing of a broken mix gets past it.
    const float loudestAllowed = config.mixer.limiterThreshold * (1.0f + 1e-6f);
    std::atomic<long> badSamples{0};
    std::atomic<long> blocks{0};
    // Renders without pacing, so blocks meet the control calls at as many different moments as
    // possible.
    std::thread audio([&] {
        std::vector<float> out(2 * 256);
        while (!stop.load()) {
            engine.render(out.data(), 256);
            for (float s : out) {
                // NaN compares false with everything, so the size check alone would let it
                // through.
                if (!std::isfinite(s) || std::fabs(s) > loudestAllowed) {
                    badSamples.fetch_add(1);
                }
            }
            blocks.fetch_add(1);
        }
    });
    std::thread collector([&] {
        while (!stop.load()) {
            engine.collectDropped();
            std::this_thread::sleep_for(1ms);
        }
    });

    // The fixed seed repeats the same draws on each run, though the threads still interleave
    // differently.
    std::mt19937 random(7);
    std::vector<Voice*> voices;
    for (int step = 0; step < 1500; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        // Action 0 adds, 1 removes, 2 to 5 set a gain, 6 to 9 play (even) or pause (odd). With no
        // voices every action adds, so the pick below never divides by zero; with 24 voices action
        // 0 falls through to setting a gain.
        if (voices.empty() || (action == 0 && voices.size() < 24)) {
            const std::string& file = files[random() % files.size()];
            voices.push_back(engine.addVoice(engine.load(file), 1.0f, random() % 2 == 0));
            continue;
        }
        const std::size_t pick = random() % voices.size();
        Voice* voice = voices[pick];
        if (action == 1) {
            engine.removeVoice(voice);
            // The pointer is dropped together with the voice, so no later step can pick it.
            voices.erase(voices.begin() + static_cast<long>(pick));
        } else if (action < 6) {
            engine.setGain(voice, std::uniform_real_distribution<float>(0.0f, 1.5f)(random));
        } else {
            engine.setPlaying(voice, action % 2 == 0);
        }
        if (step % 50 == 0) {
            std::this_thread::sleep_for(1ms);
        }
    }
    for (Voice* voice : voices) {
        engine.removeVoice(voice);
    }
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The audio and collector threads must still run here, since removal completes on their side.
    // The deadline turns a voice that never goes away into a failed check below instead of a hang.
    while (engine.liveVoices() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    stop = true;
    audio.join();
    collector.join();
    // The collector may have stopped before the last render let something go; with both threads
    // joined, this call picks up the rest before the clips are counted.
    engine.collectDropped();

    // Without enough rendered blocks, the count of zero bad samples would prove nothing.
    EXPECT_GT(blocks.load(), 100);
    EXPECT_EQ(badSamples.load(), 0);
    EXPECT_EQ(engine.liveVoices(), 0u);
    EXPECT_EQ(engine.liveClips(), 0u) << "every clip freed once its voices were gone";
    EXPECT_FALSE(engine.needsRendering());
}

} // namespace
} // namespace velkin::engine
