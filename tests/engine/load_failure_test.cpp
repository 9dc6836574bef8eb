// Files that cannot be played fail to load with a message that names the file and says why.
#include "engine/audio_engine.h"
#include "engine/load_error.h"
#include "sound_fixtures.h"

#include <gtest/gtest.h>

namespace velkin::engine {
namespace {

using testing::BrokenSound;
using testing::TempDir;
using testing::truncatedTo;

// Each case writes a one-second sound in the format its file name calls for, turns it into a
// broken file, and loads that through a fresh engine under two resident limits. A load passes only
// if it throws a LoadError whose message holds both the path and the expected reason. The last
// test needs no parameters and asks only for the exception.
class BrokenFileLoad : public ::testing::TestWithParam<BrokenSound> {};

TEST_P(BrokenFileLoad, FailsNamingTheFileAndTheReason) {
    const BrokenSound& param = GetParam();
    TempDir dir;
    // The ending picks the format of the intact sound, so "halfway.flac" is cut from a real FLAC
    // file.
    const std::string extension = param.name.substr(param.name.rfind('.') + 1);
    const std::string good = dir.file("good." + extension);
    testing::writeSound(good, testing::formatFor(extension), 48000, 48000,
                        testing::periodicSines(48000));
    // Kept apart from the intact file, so a maker that does nothing, as for "missing.wav", leaves
    // no file at this path.
    const std::string path = dir.file(param.name);
    param.make(path, good);

    // The sound lasts 48000 / 48000 = 1 s, which lies between the two limits.
    for (const double limit : {60.0, 0.0}) { // in memory, and streamed
        EngineConfig config;
        config.residentLimitSeconds = limit;
        AudioEngine engine(config);
        try {
            engine.load(path);
            // Does not end the test, so the second limit is still tried.
            ADD_FAILURE() << param.name << " loaded (resident limit " << limit << ")";
        } catch (const LoadError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(param.reason), std::string::npos) << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileLoad,
    ::testing::Values(BrokenSound{"missing.wav", [](auto&, auto&) {}, "file not found"},
                      BrokenSound{"empty.ogg", [](auto& p, auto&) { testing::writeBytes(p, ""); },
                                  "file is empty"},
                      BrokenSound{
                          "text.mp3",
                          [](auto& p, auto&) { testing::writeBytes(p, "not a sound at all\n"); },
                          "not a readable audio file"},
                      BrokenSound{"halfway.wav", truncatedTo(0.5), "truncated"},
                      BrokenSound{"header_only.wav", truncatedTo(0.0003), "truncated"},
                      BrokenSound{"halfway.flac", truncatedTo(0.5), "truncated"},
                      BrokenSound{"halfway.ogg", truncatedTo(0.5), "malformed"},
                      BrokenSound{"halfway.mp3", truncatedTo(0.5), "truncated"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "halfway.wav" becomes
        // "halfway_wav".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST(BrokenFileLoad, AFolderIsNotASound) {
    TempDir dir;
    AudioEngine engine;
    EXPECT_THROW(engine.load(dir.file("")), LoadError);
}

} // namespace
} // namespace velkin::engine
