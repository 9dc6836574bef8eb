// The audio thread never allocates, frees, locks or waits. A thread that renders the way the
// device callback does is marked as an audio thread while it renders, and the process's
// allocator and lock calls count what marked threads do.
#include "audio_thread_watch.h"
#include "engine/audio_engine.h"
#include "engine/streamed_source.h"
#include "sound_fixtures.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AudioThreadMark;
using testing::RuleBreaks;

// Keeps the compiler from proving an allocation unused and leaving it out.
void escape(void* pointer) {
    asm volatile("" : : "g"(pointer) : "memory");
}

struct ForbiddenCall {
    const char* name;
    std::function<void()> call;
    std::vector<long RuleBreaks::*> counted;
};

void PrintTo(const ForbiddenCall& call, std::ostream* out) {
    *out << call.name;
}

class AudioThreadWatch : public ::testing::TestWithParam<ForbiddenCall> {};

// Without this, a watch that counted nothing would pass every test below.
TEST_P(AudioThreadWatch, CountsTheCallOnAMarkedThreadOnly) {
    const ForbiddenCall& forbidden = GetParam();
    testing::resetRuleBreaks();
    std::thread([&] { forbidden.call(); }).join();
    EXPECT_FALSE(testing::ruleBreaks().any()) << "unmarked: " << testing::ruleBreaks();

    std::thread([&] {
        AudioThreadMark mark;
        forbidden.call();
    }).join();
    for (long RuleBreaks::*counted : forbidden.counted) {
        EXPECT_GT(testing::ruleBreaks().*counted, 0) << testing::ruleBreaks();
    }
    EXPECT_FALSE(testing::firstBreakStack().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AudioThreadWatch,
    ::testing::Values(ForbiddenCall{"OperatorNew",
                                    [] {
                                        auto* value = new int(1);
                                        escape(value);
                                        delete value;
                                    },
                                    {&RuleBreaks::allocations, &RuleBreaks::frees}},
                      ForbiddenCall{"Malloc",
                                    [] {
                                        void* memory = std::malloc(64);
                                        escape(memory);
                                        std::free(memory);
                                    },
                                    {&RuleBreaks::allocations, &RuleBreaks::frees}},
                      ForbiddenCall{"GrowingVector",
                                    [] {
                                        std::vector<float> values;
                                        values.push_back(1.0f);
                                        escape(values.data());
                                    },
                                    {&RuleBreaks::allocations}},
                      ForbiddenCall{"Mutex",
                                    [] {
                                        static std::mutex mutex;
                                        std::lock_guard lock(mutex);
                                    },
                                    {&RuleBreaks::locks}},
                      ForbiddenCall{"SharedMutex",
                                    [] {
                                        static std::shared_mutex mutex;
                                        std::shared_lock lock(mutex);
                                    },
                                    {&RuleBreaks::locks}},
                      ForbiddenCall{"TimedMutex",
                                    [] {
                                        static std::timed_mutex mutex;
                                        if (mutex.try_lock_for(1ms)) {
                                            mutex.unlock();
                                        }
                                    },
                                    {&RuleBreaks::locks}},
                      ForbiddenCall{"AtomicWait",
                                    [] {
                                        std::atomic<int> flag{0};
                                        // The notifier starts before the wait so that it is no part
                                        // of it.
                                        std::thread notifier([&] {
                                            std::this_thread::sleep_for(50ms);
                                            flag = 1;
                                            flag.notify_all();
                                        });
                                        flag.wait(0);
                                        notifier.join();
                                    },
                                    {&RuleBreaks::waits}}),
    [](const auto& info) { return std::string(info.param.name); });

// Renders in device-sized blocks at the pace a device pulls them, marked as an audio thread
// only inside render(), the way an output callback would be.
class PacedAudioThread {
  public:
    explicit PacedAudioThread(AudioEngine& engine) : engine_(engine), thread_([this] { run(); }) {}

    ~PacedAudioThread() { stop(); }

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    double renderedSeconds() const {
        return static_cast<double>(blocks_.load() * kBlockFrames) / engine_.sampleRate();
    }
    float loudest() const { return loudest_.load(); }

  private:
    static constexpr std::size_t kBlockFrames = 512;

    void run() {
        std::vector<float> block(2 * kBlockFrames);
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                static_cast<double>(kBlockFrames) / engine_.sampleRate()));
        auto due = Clock::now();
        while (!stopping_) {
            {
                AudioThreadMark mark;
                // Now and then as an output that rewrites its queue after a control call.
                if (blocks_ % 16 == 15) {
                    for (std::size_t back = engine_.rewind(5 * kBlockFrames); back > 0;) {
                        const std::size_t n = std::min(back, kBlockFrames);
                        engine_.render(block.data(), n);
                        back -= n;
                    }
                }
                engine_.render(block.data(), kBlockFrames);
            }
            float loudest = loudest_.load();
            for (float sample : block) {
                loudest = std::max(loudest, std::fabs(sample));
            }
            loudest_ = loudest;
            ++blocks_;
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    AudioEngine& engine_;
    std::atomic<bool> stopping_{false};
    std::atomic<long> blocks_{0};
    std::atomic<float> loudest_{0.0f};
    std::thread thread_;
};

// Frees what the audio thread lets go of, as the output's housekeeping thread does.
class Collector {
  public:
    explicit Collector(AudioEngine& engine)
        : thread_([this, &engine] {
              while (!stopping_) {
                  engine.collectDropped();
                  std::this_thread::sleep_for(20ms);
              }
          }) {}
    ~Collector() {
        stopping_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

TEST(AudioThreadRule, RenderingNeverAllocatesFreesLocksOrWaits) {
    testing::TempDir dir;
    struct Sound {
        std::string path;
        bool streams;
    };
    // Resident and streamed, at the output rate and resampled, stereo and mono; and one long
    // enough for its voices to wander through it, cutting and crossfading.
    const std::vector<Sound> sounds{{dir.file("resident.wav"), false},
                                    {dir.file("resident_mono.flac"), false},
                                    {dir.file("streamed.ogg"), true},
                                    {dir.file("streamed.wav"), true},
                                    {dir.file("varied.flac"), false}};
    testing::writeSound(sounds[0].path, testing::formatFor("wav"), 48000, 24000,
                        testing::periodicSines(24000));
    testing::writeSound(sounds[1].path, testing::formatFor("flac"), 44100, 22050,
                        testing::periodicSines(22050), 1);
    testing::writeSound(sounds[2].path, testing::formatFor("ogg"), 44100, 44100 * 7,
                        testing::periodicSines(44100 * 7));
    testing::writeSound(sounds[3].path, testing::formatFor("wav"), 48000, 48000 * 7,
                        testing::periodicSines(48000 * 7));
    std::mt19937 noise(3);
    testing::writeSound(sounds[4].path, testing::formatFor("flac"), 48000, 48000 * 5,
                        [&noise](std::size_t i, float& left, float& right) {
                            std::normal_distribution<float> n(0.0f, 0.05f);
                            const float swell =
                                1.0f + 0.5f * std::sin(static_cast<float>(i) * 2e-4f);
                            left = swell * n(noise);
                            right = swell * n(noise);
                        });
    EngineConfig config;
    config.residentLimitSeconds = 6.5;
    config.streamBufferSeconds = 0.25;
    config.mixer.rewindable = true;
    AudioEngine engine(config);

    testing::resetRuleBreaks();
    PacedAudioThread audio(engine);
    Collector collector(engine);

    // The board grows to a few hundred voices while it plays, one at a time, then shrinks
    // back to one; every step also moves volumes, and now and then pauses or resumes a voice.
    std::mt19937 random(11);
    std::vector<Voice*> voices;
    int streaming = 0;
    auto add = [&](const Sound& sound) {
        voices.push_back(engine.addVoice(engine.load(sound.path), 0.5f, true));
        streaming += sound.streams ? 1 : 0;
    };
    auto removeOne = [&] {
        const std::size_t pick = random() % voices.size();
        engine.removeVoice(voices[pick]);
        voices.erase(voices.begin() + static_cast<long>(pick));
    };
    auto changeVolumes = [&] {
        for (int change = 0; change < 3; ++change) {
            Voice* voice = voices[random() % voices.size()];
            engine.setGain(voice, std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            if (random() % 8 == 0) {
                engine.setPlaying(voice, random() % 2 == 0);
            }
        }
        // The whole mix too: its master gain, and a fade of its own now and then.
        engine.setMasterGain(std::uniform_real_distribution<float>(0.2f, 1.0f)(random));
        if (random() % 16 == 0) {
            engine.fadeMixTo(random() % 2 == 0 ? 0.0f : 1.0f, 0.05 * (random() % 10));
        }
        std::this_thread::sleep_for(4ms);
    };
    for (const Sound& sound : sounds) {
        add(sound);
    }
    constexpr std::size_t kLargestBoard = 300;
    while (voices.size() < kLargestBoard) {
        const Sound& sound = sounds[random() % sounds.size()];
        // A handful of streams is enough; each one costs the worker real decoding.
        add(sound.streams && streaming >= 6 ? sounds[0] : sound);
        changeVolumes();
    }
    while (voices.size() > 1) {
        removeOne();
        changeVolumes();
    }
    for (Voice* voice : voices) {
        engine.removeVoice(voice);
    }
    const auto deadline = Clock::now() + 10s;
    while (engine.liveVoices() > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    audio.stop();

    const RuleBreaks breaks = testing::ruleBreaks();
    EXPECT_FALSE(breaks.any()) << breaks << "; the first at\n" << testing::firstBreakStack();
    // What the run claims to have covered: seconds of play, through every voice coming
    // and going.
    EXPECT_GT(audio.renderedSeconds(), 2.0);
    EXPECT_GT(audio.loudest(), 0.1f);
    EXPECT_EQ(engine.liveVoices(), 0u) << "removals went through the audio thread";
}

// Wandering through a loop, as every voice does by default: cuts, crossfades at another pace,
// and rewinds over them, all without a forbidden call.
TEST(AudioThreadRule, VaryingALoopNeverAllocatesFreesLocksOrWaits) {
    testing::TempDir dir;
    const std::string path = dir.file("varied.flac");
    std::mt19937 noise(5);
    testing::writeSound(path, testing::formatFor("flac"), 48000, 48000 * 6,
                        [&noise](std::size_t i, float& left, float& right) {
                            std::normal_distribution<float> n(0.0f, 0.05f);
                            // A ping now and then, which a cut must wait for.
                            const float ping =
                                i % 30011 < 4000 ? std::exp(-float(i % 30011) / 600.0f) : 0.0f;
                            left = n(noise) + 0.6f * ping * std::sin(float(i) * 0.4f);
                            right = n(noise) + 0.6f * ping * std::sin(float(i) * 0.4f);
                        });
    EngineConfig config;
    config.mixer.rewindable = true;
    AudioEngine engine(config);
    Voice* voice = engine.addVoice(engine.load(path), 0.5f, true);
    engine.waitForClips();
    std::vector<float> block(2 * 512);
    testing::resetRuleBreaks();
    for (int n = 0; n < 48000 * 20 / 512; ++n) {
        AudioThreadMark mark;
        if (n % 16 == 15) {
            for (std::size_t back = engine.rewind(5 * 512); back > 0;) {
                const std::size_t frames = std::min<std::size_t>(back, 512);
                engine.render(block.data(), frames);
                back -= frames;
            }
        }
        engine.render(block.data(), 512);
    }
    const RuleBreaks breaks = testing::ruleBreaks();
    EXPECT_FALSE(breaks.any()) << breaks << "; the first at\n" << testing::firstBreakStack();
    const auto* stream = dynamic_cast<const StreamedSource*>(&voice->source());
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->playsFromClip());
    EXPECT_GT(stream->loop().cuts(), 5u) << "the voice varied its loop";
}

} // namespace
} // namespace velkin::engine
