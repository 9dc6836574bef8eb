// The output on a real sound server: a private PulseAudio server with a null sink, whose
// monitor is what the listener would hear.
#include "engine/audio_engine.h"
#include "engine/pulse_output.h"
#include "engine/pulse_server.h"
#include "eventually.h"
#include "private_pulse.h"
#include "sound_fixtures.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using velkin::testing::PrivatePulse;

using velkin::testing::eventually;

std::vector<float> samplesOf(const std::string& bytes) {
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The largest step between neighbouring samples of one channel.
float largestStep(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    float largest = 0;
    for (std::size_t i = from + 2; i < to; ++i) {
        largest = std::max(largest, std::fabs(stereo[i] - stereo[i - 2]));
    }
    return largest;
}

// The longest run of frames in which both channels stay near zero.
std::size_t longestHush(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = from; i + 1 < to; i += 2) {
        run = std::fabs(stereo[i]) < 1e-3f && std::fabs(stereo[i + 1]) < 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// How often the output's thread has woken up (its context switches, from /proc).
long outputThreadWakes() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        std::string name;
        long wakes = 0;
        while (std::getline(status, line)) {
            if (line.starts_with("Name:")) {
                name = line.substr(line.find_first_not_of(" \t", 5));
            } else if (line.find("ctxt_switches:") != std::string::npos) {
                wakes += std::stol(line.substr(line.find(':') + 1));
            }
        }
        if (name == "velkin-output") {
            return wakes;
        }
    }
    ADD_FAILURE() << "no thread named velkin-output";
    return 0;
}

int sinkInputs(const PrivatePulse& server) {
    const std::string list = server.pactl("list short sink-inputs");
    return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
}

class PulseOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { unsetenv("SDL_AUDIODRIVER"); }
    void TearDown() override { unsetenv("PULSE_SERVER"); }

    // A loop of `seconds` whose sines fit it a whole number of times, written at `rate`.
    std::string loop(int rate, double seconds, float amplitude = 0.3f) {
        const std::string path = dir_.file("loop-" + std::to_string(rate) + ".wav");
        const auto frames = static_cast<std::size_t>(seconds * rate);
        testing::writeSound(path, testing::formatFor("wav"), rate, frames,
                            testing::periodicSines(frames, amplitude));
        return path;
    }

    TempDir dir_;
};

struct SeamCase {
    int sinkRate;
    // Volume calls all through the capture, each of which rewrites the queue. They leave the
    // volume as it is: the sink's monitor hands on most of what the sink renders before the
    // sink can go back over it, so a capture cannot show where a changed sound joins. A
    // rewrite put in the wrong place still shows, as a jump in the loop.
    bool rewritten;
};

void PrintTo(const SeamCase& seam, std::ostream* out) {
    *out << seam.sinkRate << (seam.rewritten ? " rewritten" : " as queued");
}

class SeamTest : public PulseOutputTest, public ::testing::WithParamInterface<SeamCase> {};

// Loops a quarter-second sound made at 48 kHz: at a 44.1 kHz sink it is resampled once, at
// load, and the server only copies; at 48 kHz nothing resamples it at all. Either way the
// captured sound has no gap and no step larger than the sound's own, also where a control
// call's rewrite of the queue joins what was queued before.
TEST_P(SeamTest, TheCapturedMixRunsOnWithoutGapOrClickAcrossLoopSeams) {
    const auto [sinkRate, rewritten] = GetParam();
    PrivatePulse server(dir_.file("pulse"), sinkRate);
    server.useFromThisProcess();
    const auto rate = askDeviceRate(2s);
    ASSERT_EQ(rate, sinkRate) << "the engine renders at the device's rate";
    EngineConfig config;
    config.mixer.sampleRate = *rate;
    config.mixer.rewindable = rewritten;
    AudioEngine engine(config);
    PulseOutput output(engine);
    Voice* voice = engine.addVoice(engine.load(loop(48000, 0.25)), 1.0f, true);
    ASSERT_TRUE(eventually([&] { return output.deviceOpen(); }));
    EXPECT_NE(server.pactl("list sink-inputs").find("float32le 2ch " + std::to_string(sinkRate)),
              std::string::npos)
        << "one stream in the sink's own rate";
    std::atomic<bool> capturing{true};
    // Named in the capture: clang 14, which checks the style, captures no structured binding.
    std::thread controls([&, rewritten = rewritten] {
        while (rewritten && capturing) {
            engine.setGain(voice, 1.0f);
            std::this_thread::sleep_for(70ms);
        }
    });

    // An underrun is the machine not running the server or us in time, and the stream says so;
    // the seams are judged on a capture without one. A gap nobody reported is the output's fault.
    constexpr int captures = 6;
    std::vector<float> captured;
    int starvedCaptures = 0;
    for (int attempt = 0; attempt < captures; ++attempt) {
        const int underrunsBefore = output.underruns();
        captured = samplesOf(server.captureMonitor(1.5));
        if (output.underruns() == underrunsBefore) {
            break;
        }
        ++starvedCaptures;
    }
    capturing = false;
    controls.join();
    ASSERT_LT(starvedCaptures, captures) << "the server ran dry during every capture";
    ASSERT_GT(captured.size(), static_cast<std::size_t>(sinkRate)) << "a second of sound at least";
    if (rewritten) {
        EXPECT_GT(output.rewrites(), 10) << "the calls rewrote the queue";
    }

    // What the same loop sounds like rendered offline at this rate: its own largest step.
    AudioEngine offline(config);
    offline.addVoice(offline.load(loop(48000, 0.25)), 1.0f, true);
    std::vector<float> reference(2 * static_cast<std::size_t>(sinkRate));
    // The loop streams from its file at 48 kHz: fed here, or the reference would run dry
    // after the stream's first fill and its own largest step be the drop to silence.
    for (std::size_t done = 0; done < reference.size() / 2; done += 4096) {
        offline.refillStreams();
        offline.render(reference.data() + 2 * done,
                       std::min<std::size_t>(4096, reference.size() / 2 - done));
    }
    const float ownStep = largestStep(reference, 2 * 960, reference.size());
    ASSERT_LT(longestHush(reference, 0, reference.size()), static_cast<std::size_t>(sinkRate / 500))
        << "the reference itself ran dry";

    // The capture may begin before the stream's first sound; judge from the first sound on.
    std::size_t start = 0;
    while (start < captured.size() && std::fabs(captured[start]) < 1e-3f) {
        ++start;
    }
    start -= start % 2;
    ASSERT_LT(start + static_cast<std::size_t>(sinkRate), captured.size());
    EXPECT_LE(largestStep(captured, start, captured.size()), ownStep * 1.05f + 2e-4f)
        << "a click: a step larger than any in the sound itself";
    EXPECT_LT(longestHush(captured, start, captured.size()),
              static_cast<std::size_t>(sinkRate / 500))
        << "a gap of 2 ms or more; the server reported " << output.underruns() << " underruns";
}

INSTANTIATE_TEST_SUITE_P(SinkRates, SeamTest,
                         ::testing::Values(SeamCase{44100, false}, SeamCase{48000, false},
                                           SeamCase{44100, true}, SeamCase{48000, true}));

TEST_F(PulseOutputTest, TheStreamIsDescribedClosedWhileSilentAndOpenedAgainOnPlay) {
    PrivatePulse server(dir_.file("pulse"), 48000);
    server.useFromThisProcess();
    AudioEngine engine;
    PulseOutput output(engine);
    ASSERT_TRUE(eventually([&] { return output.serverConnected(); }));

    // Silent voices come and go without a stream.
    Voice* voice = engine.addVoice(engine.load(loop(48000, 0.25)), 1.0f, false);
    Voice* muted = engine.addVoice(engine.load(loop(48000, 0.25)), 0.0f, true);
    engine.removeVoice(muted);
    ASSERT_TRUE(eventually([&] { return engine.liveVoices() == 1u; }));
    EXPECT_EQ(output.opens(), 0);
    EXPECT_EQ(sinkInputs(server), 0);

    engine.setPlaying(voice, true);
    ASSERT_TRUE(eventually([&] { return sinkInputs(server) == 1; }));
    const std::string described = server.pactl("list sink-inputs");
    for (const char* property :
         {"application.name = \"Velkin Mixer\"", "application.icon_name = \"velkin-mixer\"",
          "media.name = \"Ambient mix\"", "media.role = \"music\""}) {
        EXPECT_NE(described.find(property), std::string::npos) << property << " in\n" << described;
    }

    engine.setPlaying(voice, false);
    EXPECT_TRUE(eventually([&] { return sinkInputs(server) == 0; })) << "closed while silent";
    EXPECT_FALSE(output.deviceOpen());

    engine.setPlaying(voice, true);
    EXPECT_TRUE(eventually([&] { return sinkInputs(server) == 1; })) << "open again on play";
    EXPECT_EQ(output.opens(), 2);
}

// The server crashes and comes back on the same socket, as a restarted desktop server does:
// the output says so once, keeps taking control calls, and plays again within 3 s.
TEST_F(PulseOutputTest, PlaysAgainWithinThreeSecondsOfTheServersReturnAfterEachCrash) {
    PrivatePulse server(dir_.file("pulse"), 48000);
    server.useFromThisProcess();
    AudioEngine engine;
    ::testing::internal::CaptureStderr();
    PulseOutput output(engine);
    std::vector<Voice*> voices;
    for (int i = 0; i < 7; ++i) {
        voices.push_back(engine.addVoice(engine.load(loop(48000, 0.25)), 0.2f, true));
    }
    ASSERT_TRUE(eventually([&] { return output.deviceOpen(); }));

    constexpr int kRestarts = 3;
    for (int restart = 0; restart < kRestarts; ++restart) {
        server.kill();
        ASSERT_TRUE(eventually([&] { return !output.serverConnected(); }));
        // Control calls go on while there is no server.
        engine.setGain(voices[0], 0.3f);
        engine.setPlaying(voices[1], false);
        engine.setPlaying(voices[1], true);
        std::this_thread::sleep_for(300ms);
        server.start();
        const auto back = std::chrono::steady_clock::now();
        ASSERT_TRUE(eventually([&] { return sinkInputs(server) == 1; }, 3s))
            << "restart " << restart << ": not playing 3 s after the server returned";
        EXPECT_LT(std::chrono::steady_clock::now() - back, 3s);
    }
    const auto bytes = samplesOf(server.captureMonitor(0.5));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_GT(largestStep(bytes, 0, bytes.size()), 0.0f) << "sound on the sink again";
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), kRestarts)
        << "one line for each time the server went away:\n"
        << said;
}

// Started before any server exists (its folder not there yet): silent, no busy waiting, and it
// plays once a server appears.
TEST_F(PulseOutputTest, StartsWithoutAServerAndPlaysOnceOneAppears) {
    PrivatePulse server(dir_.file("later/pulse"), 48000, false);
    server.useFromThisProcess();
    AudioEngine engine;
    ::testing::internal::CaptureStderr();
    PulseOutput output(engine);
    engine.addVoice(engine.load(loop(48000, 0.25)), 0.5f, true);

    std::this_thread::sleep_for(200ms);
    const long wakesBefore = outputThreadWakes();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(output.serverConnected());
    EXPECT_FALSE(output.deviceOpen());
    EXPECT_LE(outputThreadWakes() - wakesBefore, 1) << "waiting for the server must not poll";

    server.start();
    EXPECT_TRUE(eventually([&] { return sinkInputs(server) == 1; }, 3s));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no sound server"), std::string::npos) << said;
}

// libpulse gives no context to a process that forked after using it: the child, which has a
// server to reach, plays nothing and carries on.
TEST_F(PulseOutputTest, WithoutAContextFromLibpulsePlaysNothingAndCarriesOn) {
    PrivatePulse server(dir_.file("pulse"), 48000);
    server.useFromThisProcess();
    ASSERT_TRUE(askDeviceRate(2s)) << "libpulse used before the fork";
    const std::string sound = loop(48000, 0.25);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AudioEngine engine;
        PulseOutput output(engine);
        engine.addVoice(engine.load(sound), 0.5f, true);
        std::this_thread::sleep_for(300ms);
        _exit(output.serverConnected() || output.deviceOpen() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "connected without a context";
}

} // namespace
} // namespace velkin::engine
