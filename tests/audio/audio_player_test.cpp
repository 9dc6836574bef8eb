// The real players over the engine, driven the way the controller drives them: through
// QCoro, with the engine's mix rendered by the test instead of a device.
#include "audio/engine_audio_player.h"
#include "audio/sdl_audio_session.h"
#include "await_task.h"
#include "eventually.h"
#include "platform/failure.h"
#include "sound_fixtures.h"

#include <QCoroTask>
#include <SDL.h>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace velkin {
namespace {

using engine::testing::BrokenSound;
using engine::testing::TempDir;
namespace fixtures = engine::testing;

// Each tone written by the fixture has this many frames whatever its rate: half a second at 48000
// Hz, about 0.54 s at 44100 Hz.
constexpr std::size_t kLoopFrames = 24000;

// What the task fails with; nothing if it succeeds.
std::optional<std::string> failureOf(QCoro::Task<> task) {
    // Only a PlatformError counts as the expected failure. Another exception type passes through
    // and fails the test that called.
    try {
        awaitTask(std::move(task));
    } catch (const PlatformError& error) {
        return error.what();
    }
    return std::nullopt;
}

// The bound leaves headroom for the test that plays above unity: 1.5 times 0.45 is 0.675, still
// under the 0.9 it asserts.
constexpr float kAmplitude = 0.3f; // each periodic sine sum peaks below 0.45

// Linux lists one entry per live thread in this folder, so the number of entries is the thread
// count. On a system without /proc the iterator's constructor throws.
std::ptrdiff_t threadsOfThisProcess() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

// Gives each test its own folder with the same tone in two formats and at two rates, and a factory
// without an output device. Nothing pulls the mix unless a test renders it, so the tests decide
// how far the sound has moved on.
class EnginePlayers : public ::testing::Test {
  protected:
    // Members are initialised before this body runs, so the factory gets its folder while the
    // folder is still without assets. They only have to exist by the time a player sets its
    // source.
    EnginePlayers() {
        std::filesystem::create_directories(dir_.file("assets/audio"));
        writeAsset("tone.wav", "wav", 48000);
        writeAsset("tone.ogg", "ogg", 44100);
    }

    // The name decides only the path and the extension only the format, so a caller has to keep
    // the two in step.
    void writeAsset(const std::string& name, const std::string& extension, int rate) {
        fixtures::writeSound(dir_.file("assets/audio/" + name), fixtures::formatFor(extension),
                             rate, kLoopFrames, fixtures::periodicSines(kLoopFrames, kAmplitude));
    }

    std::string assetFile(const std::string& name) { return dir_.file("assets/audio/" + name); }

    // Each step is awaited, so the source has finished loading when the player is returned. With
    // play false the player is explicitly paused rather than left in its initial state.
    std::shared_ptr<AudioPlayer> loadedPlayer(const QString& asset, double gain, bool play) {
        auto player = factory_.createPlayer();
        awaitTask(player->setLoopModeOne());
        awaitTask(player->setSource(asset));
        awaitTask(player->setVolume(gain));
        awaitTask(play ? player->play() : player->pause());
        return player;
    }

    // The loudest sample over the last half of `frames` rendered frames.
    float peakOfNext(std::size_t frames) {
        // Lets go of what earlier calls dropped. Whatever the render below drops stays until the
        // next collection, which is why tests that count voices or clips collect again afterwards.
        engine().collectDropped();
        // Faster than real time: the streams' worker would not keep up.
        engine().refillStreams();
        // Two interleaved samples per frame, for stereo.
        std::vector<float> out(2 * frames);
        engine().render(out.data(), frames);
        float peak = 0;
        // Starting at sample index `frames` skips the first half, so the transition after a volume
        // change or a pause does not count. For 9600 frames the buffer has 19200 samples and the
        // peak comes from frames 4800 to 9599.
        for (std::size_t i = frames; i < out.size(); ++i) {
            peak = std::max(peak, std::fabs(out[i]));
        }
        return peak;
    }

    engine::AudioEngine& engine() { return factory_.engine(); }

    // Must stay declared before factory_: the factory's initialiser reads the path, and the
    // reverse order of destruction ends the factory before its folder goes.
    TempDir dir_;
    EngineAudioPlayerFactory factory_{QString::fromStdString(dir_.file("")),
                                      EngineAudioPlayerFactory::Output::None};
};

TEST_F(EnginePlayers, PlaysAtItsVolumeAndFallsSilentWhenPaused) {
    auto player = loadedPlayer("assets/audio/tone.wav", 1.0, true);
    const float full = peakOfNext(9600);
    EXPECT_GT(full, 0.3f);
    awaitTask(player->setVolume(0.5));
    EXPECT_NEAR(peakOfNext(9600), full / 2, 0.02f);
    awaitTask(player->pause());
    // Exact silence is expected, so any fade must be over within the first 2400 of these 4800
    // frames.
    EXPECT_EQ(peakOfNext(4800), 0.0f);
    awaitTask(player->play());
    // The volume is still 0.5 after the pause: half of a peak above 0.3 is over 0.15, comfortably
    // past this bound.
    EXPECT_GT(peakOfNext(4800), 0.1f);
}

// Loads come in bursts (start-up, a sound picked): the threads that decoded them must not
// stay on for long once the board plays.
TEST_F(EnginePlayers, LoaderThreadsLeaveSoonAfterTheLoads) {
    // Counted after the fixture is built, so threads that belong to the factory itself are part of
    // the baseline.
    const auto before = threadsOfThisProcess();
    // Both players stay alive to the end of the test, so the threads have to leave by themselves
    // and not because a player went away.
    const auto first = loadedPlayer("assets/audio/tone.ogg", 0.5, true);
    const auto second = loadedPlayer("assets/audio/tone.wav", 0.5, true);
    ASSERT_GT(threadsOfThisProcess(), before) << "the loads ran on no thread of their own";
    EXPECT_TRUE(testing::eventually([&] { return threadsOfThisProcess() <= before; },
                                    std::chrono::seconds(10), std::chrono::milliseconds(50)));
}

TEST_F(EnginePlayers, TheVolumeIsNotClampedByThePlayer) {
    auto player = loadedPlayer("assets/audio/tone.wav", 1.0, true);
    const float unity = peakOfNext(9600);
    ASSERT_GT(unity, 0.3f);
    awaitTask(player->setVolume(1.5));
    // 1.5 times the tone still peaks under the limiter's threshold.
    ASSERT_LT(unity * 1.5f, 0.9f);
    // A volume held at 1.0 would miss this by half of unity, more than 0.15, which is far outside
    // the tolerance.
    EXPECT_NEAR(peakOfNext(9600), unity * 1.5f, 0.02f);
}

TEST_F(EnginePlayers, APausedPlayerLoadsAndStaysSilent) {
    auto player = loadedPlayer("assets/audio/tone.ogg", 0.8, false);
    // A paused player already holds its voice in the engine; it is only silent.
    EXPECT_EQ(engine().liveVoices(), 1u);
    EXPECT_EQ(peakOfNext(4800), 0.0f);
    awaitTask(player->play());
    EXPECT_GT(peakOfNext(4800), 0.2f);
}

// Three players on two files must make two clips. Disposing the first leaves both counts of files
// in use unchanged, since the second player still needs the same ogg data.
TEST_F(EnginePlayers, PlayersOfOneFileShareItsDataUntilTheLastIsDisposed) {
    auto first = loadedPlayer("assets/audio/tone.ogg", 0.5, true);
    auto second = loadedPlayer("assets/audio/tone.ogg", 0.5, true);
    writeAsset("tone.flac", "flac", 48000);
    auto other = loadedPlayer("assets/audio/tone.flac", 0.5, true);
    // The clips are built in the background while the voices stream.
    engine().waitForClips();
    EXPECT_EQ(engine().liveClips(), 2u);
    awaitTask(first->dispose());
    peakOfNext(4800);
    // The render just above can drop more after its own collection at the start, so a second
    // collection is needed before counting.
    engine().collectDropped();
    EXPECT_EQ(engine().liveClips(), 2u);
    awaitTask(second->dispose());
    awaitTask(other->dispose());
    peakOfNext(4800);
    engine().collectDropped();
    EXPECT_EQ(engine().liveClips(), 0u);
    EXPECT_EQ(engine().liveVoices(), 0u);
}

TEST_F(EnginePlayers, ANewSourceKeepsTheVolumeAndThePlayingState) {
    auto player = loadedPlayer("assets/audio/tone.wav", 0.5, true);
    const float before = peakOfNext(9600);
    awaitTask(player->setSource("assets/audio/tone.ogg"));
    // Rendered only to move the mix past the change of source; the peak is not used.
    peakOfNext(4800);
    // The new file holds the same tone at the same amplitude, so an equal peak means that the
    // volume was carried over and a non-zero one that it still plays.
    EXPECT_NEAR(peakOfNext(9600), before, 0.03f);
    engine().collectDropped();
    EXPECT_EQ(engine().liveVoices(), 1u) << "the old voice was let go of";
}

TEST_F(EnginePlayers, ADisposedPlayerCompletesEverythingAtOnceAndDoesNothing) {
    auto player = loadedPlayer("assets/audio/tone.wav", 1.0, true);
    awaitTask(player->dispose());
    std::vector<QCoro::Task<>> calls;
    calls.push_back(player->setLoopModeOne());
    calls.push_back(player->setSource("assets/audio/tone.ogg"));
    // On a live player this would fail with a missing file; after disposal the path must not
    // matter.
    calls.push_back(player->setSource("assets/audio/missing.wav"));
    calls.push_back(player->setVolume(0.7));
    calls.push_back(player->play());
    calls.push_back(player->pause());
    calls.push_back(player->dispose());
    for (auto& call : calls) {
        // Checked before awaiting, because awaiting would also hide a task that was merely slow.
        EXPECT_TRUE(call.isReady());
        EXPECT_NO_THROW(awaitTask(std::move(call)));
    }
    EXPECT_EQ(peakOfNext(4800), 0.0f);
    engine().collectDropped();
    EXPECT_EQ(engine().liveVoices(), 0u);
}

TEST_F(EnginePlayers, DisposingWhileASourceLoadsDropsTheLoadedSource) {
    auto player = factory_.createPlayer();
    QCoro::Task<> loading = player->setSource("assets/audio/tone.ogg");
    // The load has not been awaited yet. The wish to play is on record when the player is
    // disposed, so a source taken late would be heard and hold a voice.
    awaitTask(player->play());
    awaitTask(player->dispose());
    EXPECT_NO_THROW(awaitTask(std::move(loading)));
    EXPECT_EQ(engine().liveVoices(), 0u);
}

TEST_F(EnginePlayers, OnlyTheLatestOfOverlappingSourcesIsKept) {
    auto player = factory_.createPlayer();
    QCoro::Task<> first = player->setSource("assets/audio/tone.ogg");
    QCoro::Task<> second = player->setSource("assets/audio/tone.wav");
    // The superseded load must also complete without an error, as awaiting it would rethrow one
    // and fail the test.
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(engine().liveVoices(), 1u);
}

// The fixture is an ordinary one, so the parameter interface is mixed in separately instead of
// using TestWithParam.
class BadAssets : public EnginePlayers, public ::testing::WithParamInterface<BrokenSound> {};

TEST_P(BadAssets, FailNamingTheFileWhileOtherPlayersPlayOn) {
    const BrokenSound& param = GetParam();
    // The case gets the path to create and the path of a good tone, so it can derive a damaged
    // file from a valid one or leave the path without a file.
    param.make(assetFile(param.name), assetFile("tone.wav"));
    auto playing = loadedPlayer("assets/audio/tone.wav", 0.5, true);
    const float before = peakOfNext(9600);

    auto broken = factory_.createPlayer();
    const QString asset = QString::fromStdString("assets/audio/" + param.name);
    const std::optional<std::string> failure = failureOf(broken->setSource(asset));
    ASSERT_TRUE(failure.has_value()) << param.name << " loaded";
    EXPECT_NE(failure->find(param.name), std::string::npos) << *failure;
    EXPECT_NE(failure->find(param.reason), std::string::npos) << *failure;
    EXPECT_NEAR(peakOfNext(9600), before, 0.01f);
    // Only the playing player's voice is left: a failed load must not leave one behind.
    EXPECT_EQ(engine().liveVoices(), 1u);
}

// Cases are named by index because gtest names may not contain the dots and slashes of these
// files. The last path really leaves the folder: from assets/audio two steps up reach the root and
// the third goes above it.
INSTANTIATE_TEST_SUITE_P(
    Files, BadAssets,
    ::testing::Values(BrokenSound{"missing.wav", [](auto&, auto&) {}, "file not found"},
                      BrokenSound{"empty.flac", [](auto& p, auto&) { fixtures::writeBytes(p, ""); },
                                  "file is empty"},
                      BrokenSound{"truncated.wav", fixtures::truncatedTo(0.6), "truncated"},
                      BrokenSound{"notes.ogg",
                                  [](auto& p, auto&) { fixtures::writeBytes(p, "la la la"); },
                                  "not a readable audio file"},
                      BrokenSound{"../../../escape.wav", [](auto&, auto&) {},
                                  "not a path inside the assets folder"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(SdlAudioSession, ConfiguringForMusicAsksForTheMusicStreamRole) {
    SdlAudioSessionProvider provider;
    AudioSession* session = QCoro::waitFor(provider.obtainSession());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(QCoro::waitFor(provider.obtainSession()), session) << "one session for the run";
    awaitTask(session->configureForMusicPlayback());
    // SDL returns null for a hint that was never set, so this separates a missing role from a
    // wrong one.
    ASSERT_NE(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE), nullptr);
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE), "music");
}

} // namespace
} // namespace velkin
