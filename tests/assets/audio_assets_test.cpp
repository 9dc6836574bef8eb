// The generated sound loops, checked as the player will see them: decoded by libsndfile.
#include "decoded_audio.h"
#include "loop_seam.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <gtest/gtest.h>
#include <string>

namespace velkin {

void PrintTo(const SoundPreset& sound, std::ostream* os) {
    *os << sound.file;
}

namespace test {

namespace {

constexpr double targetLufs = -23.0;

struct ExpectedFormat {
    int major;
    int subtype;
    int sampleRate;
};

ExpectedFormat expectedFor(std::string_view file) {
    if (file.ends_with(".wav")) {
        return {SF_FORMAT_WAV, SF_FORMAT_PCM_16, 48000};
    }
    if (file.ends_with(".flac")) {
        return {SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 48000};
    }
    if (file.ends_with(".ogg")) {
        return {SF_FORMAT_OGG, SF_FORMAT_VORBIS, 44100};
    }
    if (file.ends_with(".mp3")) {
        return {SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, 48000};
    }
    ADD_FAILURE() << "unexpected extension: " << file;
    return {};
}

std::vector<float> interleaved(const DecodedAudio& a) {
    std::vector<float> out;
    out.reserve(a.frames() * a.channelSamples.size());
    for (std::size_t f = 0; f < a.frames(); ++f) {
        for (const auto& ch : a.channelSamples) {
            out.push_back(ch[f]);
        }
    }
    return out;
}

struct Loudness {
    double integratedLufs;
    double truePeak; // linear, 1.0 is full scale
};

Loudness loudnessOf(const DecodedAudio& a) {
    ebur128_state* st =
        ebur128_init(static_cast<unsigned>(a.channels), static_cast<unsigned long>(a.sampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    const auto samples = interleaved(a);
    ebur128_add_frames_float(st, samples.data(), a.frames());
    Loudness out{};
    ebur128_loudness_global(st, &out.integratedLufs);
    for (unsigned c = 0; c < static_cast<unsigned>(a.channels); ++c) {
        double peak = 0.0;
        ebur128_true_peak(st, c, &peak);
        out.truePeak = std::max(out.truePeak, peak);
    }
    ebur128_destroy(&st);
    return out;
}

// Root-mean-square level of each consecutive window of `window` frames, over all channels.
std::vector<double> windowLevels(const DecodedAudio& a, std::size_t window) {
    std::vector<double> levels;
    for (std::size_t start = 0; start + window <= a.frames(); start += window) {
        double sum = 0.0;
        for (const auto& ch : a.channelSamples) {
            for (std::size_t i = start; i < start + window; ++i) {
                sum += double(ch[i]) * ch[i];
            }
        }
        levels.push_back(std::sqrt(sum / static_cast<double>(window * a.channelSamples.size())));
    }
    return levels;
}

class AudioAsset : public ::testing::TestWithParam<SoundPreset> {
  protected:
    const DecodedAudio& audio() const { return decodedAsset(GetParam()); }
};

TEST_P(AudioAsset, DecodesInTheFormatItsExtensionNames) {
    const ExpectedFormat want = expectedFor(GetParam().file);
    const DecodedAudio& a = audio();
    EXPECT_EQ(a.format & SF_FORMAT_TYPEMASK, want.major);
    EXPECT_EQ(a.format & SF_FORMAT_SUBMASK, want.subtype);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.sampleRate, want.sampleRate);
}

// The header's length must be what the decoder delivers: a lossy file without its encoder
// delay recorded would play a little silence, or lose a little sound, at every repeat.
// Sounds of distinct events run longer, so that an event is rarely heard twice in a while.
TEST_P(AudioAsset, LastsTwentyToEightySecondsExactlyAsItsHeaderSays) {
    const DecodedAudio& a = audio();
    EXPECT_EQ(static_cast<sf_count_t>(a.frames()), a.headerFrames);
    EXPECT_GE(a.seconds(), 20.0);
    EXPECT_LE(a.seconds(), 80.0);
}

// Playing the last frame and then the first must be no bigger a step than the file takes
// anywhere inside itself.
TEST_P(AudioAsset, WrapsFromEndToStartWithoutAClick) {
    const DecodedAudio& a = audio();
    ASSERT_GT(a.frames(), 2U);
    for (std::size_t c = 0; c < a.channelSamples.size(); ++c) {
        const auto& x = a.channelSamples[c];
        double largestInner = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            largestInner = std::max(largestInner, std::fabs(double(x[i]) - x[i - 1]));
        }
        const double seam = std::fabs(double(x.front()) - x.back());
        EXPECT_LE(seam, largestInner) << "channel " << c;
    }
}

// No hole at the seam: the first and last 10 ms are as loud as the quieter moments inside
// (encoder padding or a faded edge would leave them near silent).
TEST_P(AudioAsset, WrapsFromEndToStartWithoutAGap) {
    const DecodedAudio& a = audio();
    auto levels = windowLevels(a, static_cast<std::size_t>(a.sampleRate / 100));
    ASSERT_GT(levels.size(), 100U);
    const double first = levels.front();
    const double last = levels.back();
    std::sort(levels.begin(), levels.end());
    const double quiet = levels[levels.size() / 20]; // 5th percentile
    EXPECT_GE(first, 0.5 * quiet);
    EXPECT_GE(last, 0.5 * quiet);
}

// A seam is heard when the sound changes across it more than it does across moments inside the
// loop: its level, balance, click, step and unexplained energy must lie within what 400
// boundaries spread evenly through the loop show (their 99th percentile). A loop that is a plain
// cut of a longer sound jumps in level where a swell was cut, and clicks where the waveform was;
// a lossy file encoded as a stretch with two edges steps by its coding error. (A lossy coder
// drops the faint splash a cut through a steady hiss leaves; the generator judges each loop
// before it is coded, where that splash still shows.)
TEST_P(AudioAsset, ChangesAcrossTheSeamNoMoreThanAcrossMomentsInside) {
    const DecodedAudio& a = audio();
    const auto judged = loopseam::judgeSeam(a.channelSamples, a.sampleRate);
    const auto& seam = judged.seam;
    const auto& usual = judged.usual;
    EXPECT_LE(seam.levelDb, usual.levelDb) << "10 ms level change across the seam, dB";
    EXPECT_LE(seam.balanceDb, usual.balanceDb)
        << "50 ms spectral balance change across the seam, dB";
    EXPECT_LE(seam.clickDb, usual.clickDb) << "unpredicted change in the 2 ms after the seam, dB";
    EXPECT_LE(seam.stepDb, usual.stepDb) << "unpredicted jump into the first frames after, dB";
    EXPECT_LE(seam.unexplainedDb, usual.unexplainedDb)
        << "energy about the seam that the loop's spectrum does not account for, dB";
}

TEST_P(AudioAsset, IsLoudnessMatchedWithoutClipping) {
    const Loudness l = loudnessOf(audio());
    EXPECT_NEAR(l.integratedLufs, targetLufs, 1.0);
    EXPECT_LT(l.truePeak, 1.0);
}

std::string soundName(const ::testing::TestParamInfo<SoundPreset>& info) {
    return std::string(info.param.id);
}

INSTANTIATE_TEST_SUITE_P(Catalog, AudioAsset, ::testing::ValuesIn(soundCatalog), soundName);

// Loops may grow where that removes audible repetition; the package has room for 80 MB of
// generated assets, the theme images included.
TEST(AudioAssets, TogetherStayWithinEightyMegabytes) {
    std::uintmax_t total = 0;
    for (const auto& sound : soundCatalog) {
        total += std::filesystem::file_size(audioPath(sound));
    }
    for (const auto& theme : boardThemes) {
        total += std::filesystem::file_size(assetDir() / "themes" / std::string(theme.image));
    }
    EXPECT_LE(total, 80'000'000U);
}

} // namespace

} // namespace test

} // namespace velkin
