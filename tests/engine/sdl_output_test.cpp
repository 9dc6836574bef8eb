// The real output through SDL's "disk" driver, which writes what the device would play to a
// file, and through a driver that does not exist.
#include "engine/audio_engine.h"
#include "engine/sdl_output.h"
#include "eventually.h"
#include "sound_fixtures.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace velkin::engine {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

using velkin::testing::eventually;

std::uintmax_t sizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// How much the capture grew over `window`.
std::uintmax_t growthOver(const std::string& path, std::chrono::milliseconds window) {
    const auto before = sizeOf(path);
    std::this_thread::sleep_for(window);
    return sizeOf(path) - before;
}

float loudestCaptured(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    float sample = 0;
    float loudest = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        loudest = std::max(loudest, std::fabs(sample));
    }
    return loudest;
}

class SdlOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tone_ = dir_.file("tone.wav");
        testing::writeSound(tone_, testing::formatFor("wav"), 48000, 24000,
                            testing::periodicSines(24000, 0.3f));
    }

    TempDir dir_;
    std::string tone_;
};

TEST_F(SdlOutputTest, PlaysIntoTheDeviceOnlyWhileSomethingIsAudible) {
    const std::string capture = dir_.file("capture.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    AudioEngine engine;
    SdlOutput output(engine);

    // A board of silent channels comes and goes without ever opening the device. The
    // output's thread lets go of the removed voices only after it has looked at the
    // board, so their going away is what the checks of "never opened" wait for.
    Voice* silent = engine.addVoice(engine.load(tone_), 1.0f, false);
    Voice* muted = engine.addVoice(engine.load(tone_), 0.0f, true);
    engine.removeVoice(muted);
    ASSERT_TRUE(eventually([&] { return engine.liveVoices() == 1u; }));
    engine.removeVoice(silent);
    ASSERT_TRUE(eventually([&] { return engine.liveVoices() == 0u; }));
    EXPECT_EQ(output.opens(), 0) << "opened on first need only: not at start, nor for silence";
    EXPECT_FALSE(std::filesystem::exists(capture));

    // The same observations see the device open once something is audible.
    Voice* voice = engine.addVoice(engine.load(tone_), 1.0f, true);
    ASSERT_TRUE(eventually([&] { return sizeOf(capture) > 48000 * 8 / 4; }));
    EXPECT_EQ(output.opens(), 1);
    EXPECT_TRUE(output.deviceOpen());
    EXPECT_FALSE(output.onFallbackDriver());
    EXPECT_GT(loudestCaptured(capture), 0.3f) << "the tone reached the device";

    // Over the window the paused check below waits, a playing device does write.
    EXPECT_GT(growthOver(capture, 300ms), 0u) << "the capture grows while the tone plays";
    engine.setPlaying(voice, false);
    ASSERT_TRUE(eventually([&] { return !output.deviceOpen(); }));
    EXPECT_EQ(growthOver(capture, 300ms), 0u) << "nothing plays while everything is paused";

    engine.setPlaying(voice, true);
    ASSERT_TRUE(eventually([&] { return output.deviceOpen(); }));
    const auto sizeAfterResume = sizeOf(capture);
    EXPECT_TRUE(eventually([&] { return sizeOf(capture) > sizeAfterResume + 4096; }));
    EXPECT_EQ(output.opens(), 2);
}

TEST_F(SdlOutputTest, ALostDeviceIsOpenedAgainAndPlaybackGoesOn) {
    // The disk driver drops its device when a write fails, as a real one does when it is
    // unplugged; /dev/full makes every write fail. The driver opens the file through a link
    // the test can point elsewhere while the output runs.
    const std::string capture = dir_.file("capture.raw");
    const std::string device = dir_.file("device");
    std::filesystem::create_symlink("/dev/full", device);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
    AudioEngine engine;
    SdlOutput output(engine);
    engine.addVoice(engine.load(tone_), 1.0f, true);
    ASSERT_TRUE(eventually([&] { return output.opens() >= 3; }));
    // The "device" comes back: the next reopen writes to a real file again. The link is
    // replaced in one rename, so no reopen finds it missing.
    std::filesystem::create_symlink(capture, device + ".new");
    std::filesystem::rename(device + ".new", device);
    ASSERT_TRUE(eventually([&] { return sizeOf(capture) > 48000 * 8 / 4; }));
    EXPECT_GT(loudestCaptured(capture), 0.3f) << "the same voice plays on";
    EXPECT_EQ(engine.liveVoices(), 1u);
    EXPECT_FALSE(output.onFallbackDriver());
}

TEST_F(SdlOutputTest, FallsBackToTheSilentDriverWhenNoDeviceOpensAndKeepsPlaying) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioEngine engine;
    SdlOutput output(engine);
    Voice* voice = engine.addVoice(engine.load(tone_), 1.0f, true);
    ASSERT_TRUE(eventually([&] { return output.deviceOpen(); }));
    EXPECT_TRUE(output.onFallbackDriver());
    // The mix goes on being pulled, so removing the voice completes.
    engine.removeVoice(voice);
    EXPECT_TRUE(eventually([&] { return engine.liveVoices() == 0; }));
    EXPECT_TRUE(eventually([&] { return !output.deviceOpen(); }));
}

} // namespace
} // namespace velkin::engine
