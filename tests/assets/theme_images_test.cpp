// The generated board backgrounds, as QImage reads them.
#include "decoded_audio.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace velkin {

void PrintTo(const BoardTheme& theme, std::ostream* os) {
    *os << theme.image;
}

namespace test {

namespace {

struct ImageStats {
    double meanRed, meanGreen, meanBlue;
    double luminanceSpread; // standard deviation of the per-pixel luma, 0..255
};

ImageStats statsOf(const QImage& image) {
    double r = 0, g = 0, b = 0, luma = 0, luma2 = 0;
    const double count = static_cast<double>(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const double l = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            luma += l;
            luma2 += l * l;
        }
    }
    const double meanLuma = luma / count;
    return {r / count, g / count, b / count, std::sqrt(luma2 / count - meanLuma * meanLuma)};
}

// WCAG relative luminance of an sRGB colour given in 0..255.
double relativeLuminance(double r, double g, double b) {
    auto linear = [](double c) {
        c /= 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// Decoded once per run and kept, since several tests look at every image.
const QImage& loadTheme(const BoardTheme& theme) {
    static std::map<std::string, QImage> cache;
    const std::string key(theme.image);
    auto found = cache.find(key);
    if (found == cache.end()) {
        const auto path = assetDir() / "themes" / key;
        found = cache.emplace(key, QImage(QString::fromStdString(path.string()))).first;
    }
    return found->second;
}

class ThemeImage : public ::testing::TestWithParam<BoardTheme> {};

TEST_P(ThemeImage, IsAPortraitPngOfAtLeastFullHd) {
    const QImage& image = loadTheme(GetParam());
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 1080);
    EXPECT_GE(image.height(), 1920);
    EXPECT_GT(image.height(), image.width());
}

// White text must stay readable on it: the average colour gives white text at least the
// 4.5:1 contrast asked of body text, and the picture has texture rather than a flat fill.
TEST_P(ThemeImage, IsDarkAndTexturedEnoughForWhiteText) {
    const QImage& image = loadTheme(GetParam());
    ASSERT_FALSE(image.isNull());
    const ImageStats s = statsOf(image);
    const double contrast = 1.05 / (relativeLuminance(s.meanRed, s.meanGreen, s.meanBlue) + 0.05);
    EXPECT_GE(contrast, 4.5);
    EXPECT_GT(s.luminanceSpread, 3.0);
}

std::string themeName(const ::testing::TestParamInfo<BoardTheme>& info) {
    return std::string(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeImage, ::testing::ValuesIn(boardThemes), themeName);

TEST(ThemeImages, DifferFromEachOtherAtAGlance) {
    std::vector<ImageStats> stats;
    for (const auto& theme : boardThemes) {
        const QImage& image = loadTheme(theme);
        ASSERT_FALSE(image.isNull()) << theme.image;
        stats.push_back(statsOf(image.scaled(270, 480)));
    }
    for (std::size_t i = 0; i < stats.size(); ++i) {
        for (std::size_t j = i + 1; j < stats.size(); ++j) {
            const double distance = std::hypot(stats[i].meanRed - stats[j].meanRed,
                                               stats[i].meanGreen - stats[j].meanGreen,
                                               stats[i].meanBlue - stats[j].meanBlue);
            EXPECT_GT(distance, 20.0) << boardThemes[i].image << " vs " << boardThemes[j].image;
        }
    }
}

} // namespace

} // namespace test

} // namespace velkin
