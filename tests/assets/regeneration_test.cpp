// The generator is seeded, never by the clock: running it again must give the same bytes.
#include "decoded_audio.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace velkin::test {

namespace {

std::vector<char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two files only, to stay quick: an Ogg file, whose stream serial number must not come from the
// clock and whose packets are cut from a longer encoding, and an image, which goes through a
// different writer.
TEST(Regeneration, GivesByteIdenticalFiles) {
    const std::vector<std::pair<std::string, std::string>> files{
        {"audio", "steam.ogg"},
        {"themes", "theme_night.png"},
    };
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QStringList args{out.path()};
    for (const auto& f : files) {
        args << QString::fromStdString(f.second);
    }
    QProcess tool;
    tool.start(VELKIN_ASSETGEN_PATH, args);
    ASSERT_TRUE(tool.waitForFinished(300'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const auto& [folder, name] : files) {
        const auto fresh = std::filesystem::path(out.path().toStdString()) / folder / name;
        const auto built = assetDir() / folder / name;
        const auto a = bytesOf(fresh);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == bytesOf(built)) << name << " differs from the built asset";
    }
}

} // namespace

} // namespace velkin::test
