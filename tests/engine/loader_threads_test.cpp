// The threads of a running program around one engine: two loader threads decode files the
// way the players' pool does, the caller's thread adds, changes and removes voices with
// what they loaded, the output's housekeeping thread opens the device and frees what is let
// go of, the device's thread renders, and the stream worker decodes ahead. Built under
// ThreadSanitizer, where any data race among them fails the run.
#include "engine/audio_engine.h"
#include "engine/sdl_output.h"
#include "eventually.h"
#include "sound_fixtures.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;

// Loaded sources on their way from the loader threads to the caller's, as a finished
// load's result is.
class Handover {
  public:
    void put(std::unique_ptr<VoiceSource> source) {
        std::lock_guard lock(mutex_);
        loaded_.push_back(std::move(source));
    }
    std::unique_ptr<VoiceSource> take() {
        std::lock_guard lock(mutex_);
        if (loaded_.empty()) {
            return nullptr;
        }
        auto source = std::move(loaded_.front());
        loaded_.pop_front();
        return source;
    }

  private:
    std::mutex mutex_;
    std::deque<std::unique_ptr<VoiceSource>> loaded_;
};

bool eventually(const std::function<bool()>& condition) {
    return velkin::testing::eventually(condition, 20s);
}

TEST(EngineThreads, LoadersTheOutputAndTheCallerShareOneEngine) {
    testing::TempDir dir;
    // Shared by several voices, resampled on load, and streamed through the resampler.
    const std::vector<std::string> files{dir.file("shared.wav"), dir.file("resampled.flac"),
                                         dir.file("other.wav"), dir.file("streamed.ogg")};
    testing::writeSound(files[0], testing::formatFor("wav"), 48000, 9600,
                        testing::periodicSines(9600));
    testing::writeSound(files[1], testing::formatFor("flac"), 44100, 8820,
                        testing::periodicSines(8820));
    testing::writeSound(files[2], testing::formatFor("wav"), 48000, 4800,
                        testing::periodicSines(4800));
    testing::writeSound(files[3], testing::formatFor("ogg"), 44100, 44100,
                        testing::periodicSines(44100));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EngineConfig config;
    config.residentLimitSeconds = 0.5;
    config.streamBufferSeconds = 0.1;
    AudioEngine engine(config);
    SdlOutput output(engine);

    constexpr int kLoadsPerThread = 200;
    Handover handover;
    std::atomic<int> dropped{0};
    std::vector<std::thread> loaders;
    for (unsigned seed : {1u, 2u}) {
        loaders.emplace_back([&, seed] {
            std::mt19937 random(seed);
            for (int i = 0; i < kLoadsPerThread; ++i) {
                auto source = engine.load(files[random() % files.size()]);
                // A player removed while its file loaded lets the result go on the
                // loader's thread: clips go away and are decoded again while the other
                // loader looks them up.
                if (random() % 3 != 0) {
                    source.reset();
                    ++dropped;
                } else {
                    handover.put(std::move(source));
                }
            }
        });
    }

    std::mt19937 random(3);
    std::vector<Voice*> voices;
    int added = 0;
    while (added + dropped < 2 * kLoadsPerThread) {
        if (auto source = handover.take()) {
            voices.push_back(engine.addVoice(std::move(source), 0.3f, true));
            ++added;
        }
        if (voices.size() > 6) {
            const std::size_t pick = random() % voices.size();
            engine.removeVoice(voices[pick]);
            voices.erase(voices.begin() + static_cast<long>(pick));
        }
        if (!voices.empty()) {
            Voice* voice = voices[random() % voices.size()];
            engine.setGain(voice, std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            engine.setPlaying(voice, random() % 4 != 0);
        }
        std::this_thread::sleep_for(2ms);
    }
    for (std::thread& loader : loaders) {
        loader.join();
    }
    EXPECT_GT(output.opens(), 0) << "the device pulled the mix";
    for (Voice* voice : voices) {
        engine.removeVoice(voice);
    }
    EXPECT_TRUE(eventually([&] { return engine.liveVoices() == 0; }));
    EXPECT_TRUE(eventually([&] { return !output.deviceOpen(); }));
    EXPECT_EQ(engine.liveClips(), 0u) << "every clip freed once its voices were gone";
}

} // namespace
} // namespace velkin::engine
