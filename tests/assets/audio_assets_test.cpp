// The generated sound loops, checked as the player will see them: decoded by libsndfile.
#include "decoded_audio.h"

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

bool isLossy(std::string_view file) {
    return file.ends_with(".ogg") || file.ends_with(".mp3");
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
TEST_P(AudioAsset, LastsTwentyToFortySecondsExactlyAsItsHeaderSays) {
    const DecodedAudio& a = audio();
    EXPECT_EQ(static_cast<sf_count_t>(a.frames()), a.headerFrames);
    EXPECT_GE(a.seconds(), 20.0);
    EXPECT_LE(a.seconds(), 40.0);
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

// Each channel through the whitening filter of its own spectrum (an order-32 linear predictor
// fitted to the whole loop, wrapping): what is left is the part of each sample the samples
// before it did not announce. A waveform that jumps stands out of it as a burst, however
// loud or dark the sound around it.
std::vector<std::vector<double>> predictionResidual(const DecodedAudio& a) {
    constexpr std::size_t order = 32;
    std::vector<std::vector<double>> out;
    for (const auto& x : a.channelSamples) {
        const std::size_t n = x.size();
        std::vector<double> r(order + 1, 0.0);
        for (std::size_t lag = 0; lag <= order; ++lag) {
            for (std::size_t i = 0; i < n; ++i) {
                r[lag] += double(x[i]) * x[(i + n - lag) % n];
            }
        }
        // Levinson-Durbin.
        std::vector<double> coef(order + 1, 0.0), prev;
        coef[0] = 1.0;
        double error = r[0] + 1e-12;
        for (std::size_t m = 1; m <= order; ++m) {
            double acc = r[m];
            for (std::size_t k = 1; k < m; ++k) {
                acc += coef[k] * r[m - k];
            }
            const double reflection = -acc / error;
            prev = coef;
            for (std::size_t k = 1; k < m; ++k) {
                coef[k] = prev[k] + reflection * prev[m - k];
            }
            coef[m] = reflection;
            error *= 1.0 - reflection * reflection;
        }
        std::vector<double> e(n);
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0.0;
            for (std::size_t k = 0; k <= order; ++k) {
                v += coef[k] * x[(i + n - k) % n];
            }
            e[i] = v;
        }
        out.push_back(std::move(e));
    }
    return out;
}

// What a listener hears change from one moment to the next, on either side of a boundary
// before frame `b` (wrapping): the level of the 10 ms before against the 10 ms after, and the
// spectral balance (share of the sample-to-sample change in the signal, a brightness) of the
// 50 ms before against the 50 ms after. The step into frame `b` counts as part of what comes
// after, so a waveform that jumps at the boundary brightens it.
struct BoundaryChange {
    double levelDb;
    double balanceDb;
    double clickDb; // unannounced change in the 2 ms after, re the 50 ms before
};

class Boundaries {
  public:
    explicit Boundaries(const DecodedAudio& a)
        : audio_(a), frames_(a.frames()), residual_(predictionResidual(a)) {}

    BoundaryChange at(std::size_t b) const {
        const auto clickWindow = static_cast<std::size_t>(audio_.sampleRate / 500);
        const auto shortWindow = static_cast<std::size_t>(audio_.sampleRate / 100);
        const auto longWindow = static_cast<std::size_t>(audio_.sampleRate / 20);
        return {std::fabs(levelDb(b - shortWindow, shortWindow) - levelDb(b, shortWindow)),
                std::fabs(balanceDb(b - longWindow, longWindow) - balanceDb(b, longWindow)),
                residualDb(b, clickWindow) - residualDb(b - longWindow, longWindow)};
    }

  private:
    double residualDb(std::size_t from, std::size_t count) const {
        double sum = 0.0;
        for (const auto& e : residual_) {
            for (std::size_t i = from; i < from + count; ++i) {
                sum += e[i % frames_] * e[i % frames_];
            }
        }
        return 10.0 * std::log10(sum / static_cast<double>(count) + 1e-30);
    }

    double sample(std::size_t c, std::size_t i) const {
        return audio_.channelSamples[c][(i + frames_) % frames_];
    }

    double levelDb(std::size_t from, std::size_t count) const {
        double sum = 0.0;
        for (std::size_t c = 0; c < audio_.channelSamples.size(); ++c) {
            for (std::size_t i = from; i < from + count; ++i) {
                sum += sample(c, i) * sample(c, i);
            }
        }
        return 10.0 * std::log10(sum + 1e-20);
    }

    double balanceDb(std::size_t from, std::size_t count) const {
        double change = 0.0;
        for (std::size_t c = 0; c < audio_.channelSamples.size(); ++c) {
            for (std::size_t i = from; i < from + count; ++i) {
                const double step = sample(c, i) - sample(c, i - 1);
                change += step * step;
            }
        }
        return 10.0 * std::log10(change + 1e-20) - levelDb(from, count);
    }

    const DecodedAudio& audio_;
    std::size_t frames_;
    std::vector<std::vector<double>> residual_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// A seam is heard when the sound changes across it more than it does across moments inside
// the loop: its level and balance change must lie within what 400 boundaries spread evenly
// through the loop show (their 99th percentile). A loop that is a plain cut of a longer sound
// jumps in level where a swell was cut, and clicks where the waveform was.
TEST_P(AudioAsset, ChangesAcrossTheSeamNoMoreThanAcrossMomentsInside) {
    const DecodedAudio& a = audio();
    const Boundaries boundaries(a);
    constexpr std::size_t inner = 400;
    std::vector<double> levels, balances, clicks;
    for (std::size_t k = 1; k <= inner; ++k) {
        const BoundaryChange c = boundaries.at(k * a.frames() / (inner + 1));
        levels.push_back(c.levelDb);
        balances.push_back(c.balanceDb);
        clicks.push_back(c.clickDb);
    }
    const BoundaryChange seam = boundaries.at(a.frames());
    EXPECT_LE(seam.levelDb, percentile(levels, 0.99)) << "10 ms level change across the seam, dB";
    EXPECT_LE(seam.balanceDb, percentile(balances, 0.99))
        << "50 ms spectral balance change across the seam, dB";
    // Vorbis and MP3 encode a file as a stretch with two edges, not as a loop, so their decoded
    // wrap carries a small step of its own; the lossless loops are held to the click as well.
    if (!isLossy(GetParam().file)) {
        EXPECT_LE(seam.clickDb, percentile(clicks, 0.99))
            << "unpredicted change in the 2 ms after the seam, dB";
    }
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

// Loops may grow where that removes audible repetition; the package has room for 60 MB of them.
TEST(AudioAssets, TogetherStayWithinSixtyMegabytes) {
    std::uintmax_t total = 0;
    for (const auto& sound : soundCatalog) {
        total += std::filesystem::file_size(audioPath(sound));
    }
    EXPECT_LE(total, 60'000'000U);
}

} // namespace

} // namespace test

} // namespace velkin
