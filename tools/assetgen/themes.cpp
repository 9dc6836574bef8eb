// Board backgrounds, drawn pixel by pixel: two wood floors, a woven cloth and a night sky. All
// stay dark enough for white text on top.
#include "themes.h"

#include "rng.h"
#include "value_noise.h"

#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkin::assetgen {

namespace {

// Channels run on a 0..255 scale but stay unrounded and unclamped until toPixel, so light can be
// added past 255 on the way. The star tints use the same type as per-channel factors of at most 1.
struct Rgb {
    double r, g, b;
};

// A `t` of 0 gives `a` and 1 gives `b`; nothing is clamped here, so a `t` outside that range
// extrapolates.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb times(Rgb c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

QRgb toPixel(Rgb c) {
    auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

// Calls `colourAt` once per pixel, row by row from the top. QRgb matches the 32-bit pixels of
// Format_RGB32, which the cast of the scan line relies on.
QImage paint(const std::function<Rgb(int x, int y)>& colourAt) {
    QImage image(themeWidth, themeHeight, QImage::Format_RGB32);
    for (int y = 0; y < themeHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < themeWidth; ++x) {
            line[x] = toPixel(colourAt(x, y));
        }
    }
    return image;
}

struct WoodStyle {
    std::uint32_t seed;
    Rgb early; // the pale wood between the grain lines
    Rgb late;  // the dark grain lines
    // Must lie between 1 and themeWidth, or wood() divides by zero.
    int planks;
    double ringsPerPixel;
    double figure; // how far the grain wanders
};

// Floor boards: vertical planks, each cut by one butt joint, with flowing grain lines, fine
// fibres and darker gaps between boards.
QImage wood(const WoodStyle& style) {
    const ValueNoise noise(style.seed);
    Rng rng(style.seed);
    const int plankWidth = themeWidth / style.planks;
    struct Board {
        // Row of the butt joint; index 0 of the arrays below is the board above it, index 1 the
        // board below.
        int joint;
        double shade[2];
        double offset[2];
    };
    std::vector<Board> boards(static_cast<std::size_t>(style.planks));
    // The order of these draws decides which random value lands where, so reordering them changes
    // the floor drawn for a given seed.
    for (auto& b : boards) {
        b.joint = static_cast<int>(rng.uniform(0.15, 0.85) * themeHeight);
        b.shade[0] = rng.uniform(0.88, 1.08);
        b.shade[1] = rng.uniform(0.88, 1.08);
        b.offset[0] = rng.uniform(0.0, 5000.0);
        b.offset[1] = rng.uniform(0.0, 5000.0);
    }
    return paint([&](int x, int y) {
        // The division may leave spare columns at the right edge; the min gives them to the last
        // plank instead of indexing past `boards`.
        const int plank = std::min(style.planks - 1, x / plankWidth);
        const Board& b = boards[static_cast<std::size_t>(plank)];
        const int part = y < b.joint ? 0 : 1;
        const double u = x - plank * plankWidth;
        // Each board reads the noise at its own offset, so the grain breaks at the joint instead
        // of running on through it.
        const double v = y + b.offset[part];
        const double warp = noise.fbm(u * 0.004 + b.offset[part], v * 0.0011, 4);
        // Counted in rings: at 0.04 per pixel a line comes about every 25 pixels, and `warp`
        // shifts it by up to `figure` rings' worth of noise.
        const double rings = u * style.ringsPerPixel + style.figure * warp;
        // The fifth power thins the lines: 1 at a whole ring, but only about 0.03 a quarter ring
        // away.
        const double line = std::pow(0.5 + 0.5 * std::cos(2.0 * M_PI * rings), 5.0);
        const double broad = noise.fbm(u * 0.01 + 50.0, v * 0.002, 3) - 0.5;
        const double fibre = noise.at(u * 0.9, v * 0.03) - 0.5;
        // With neutral noise this is 0.75 between lines and 0.05 on one, so close to `late`. The
        // clamp keeps mix from extrapolating.
        const double tone = std::clamp(0.75 + 0.5 * broad + 0.25 * fibre - 0.7 * line, 0.0, 1.0);
        Rgb c = times(mix(style.late, style.early, tone), b.shade[part]);
        const bool gap = u < 2 || u >= plankWidth - 2 || std::abs(y - b.joint) < 2;
        return gap ? times(c, 0.4) : c;
    });
}

// Plain weave: threads pass alternately over and under, each rounded in the light, slightly
// uneven in colour and thickness along its length.
QImage fabric() {
    const ValueNoise noise(0xFAB51C);
    constexpr int thread = 8;
    const Rgb warp{58, 70, 96};
    const Rgb weft{74, 62, 86};
    return paint([&](int x, int y) {
        const int i = x / thread, j = y / thread;
        // Sampling at pixel centres keeps the sines below above zero, so thread edges darken
        // without going black.
        const double fx = (x % thread + 0.5) / thread, fy = (y % thread + 0.5) / thread;
        const bool warpOnTop = (i + j) % 2 == 0;
        const double across = std::sin(M_PI * (warpOnTop ? fx : fy));
        const double along = std::sin(M_PI * (warpOnTop ? fy : fx));
        // Moves quickly from thread to thread but slowly along each one; `dye` holds its other
        // coordinate fixed, so it is constant along a thread.
        const double slub = warpOnTop ? noise.at(i * 3.1, y * 0.015) : noise.at(x * 0.015, j * 2.7);
        const double dye = warpOnTop ? noise.at(i * 0.9, 7.0) : noise.at(11.0, j * 0.9);
        const double light = (0.35 + 0.65 * across) * (0.8 + 0.2 * along);
        const double cloth = 0.9 + 0.2 * noise.fbm(x * 0.004, y * 0.004, 4);
        const Rgb base = warpOnTop ? warp : weft;
        return times(base, light * cloth * (0.85 + 0.15 * slub + 0.1 * (dye - 0.5)) * 1.15);
    });
}

// Adds a Gaussian spot to `sky`, so overlapping stars sum. Brighter stars are also wider:
// brightness 0.12 gives a sigma of about 0.72 and a reach of 3 pixels. At three sigma the light is
// down to about 1%, so the square cut-off hardly shows. Pixels beyond the image are skipped.
void addStar(std::vector<Rgb>& sky, double cx, double cy, double brightness, Rgb tint) {
    const double sigma = 0.55 + 1.4 * brightness;
    const int reach = static_cast<int>(std::ceil(3.0 * sigma));
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int x = static_cast<int>(cx) + dx, y = static_cast<int>(cy) + dy;
            if (x < 0 || y < 0 || x >= themeWidth || y >= themeHeight) {
                continue;
            }
            const double d2 = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
            const double k = 255.0 * brightness * std::exp(-d2 / (2.0 * sigma * sigma));
            Rgb& p = sky[static_cast<std::size_t>(y * themeWidth + x)];
            p = {p.r + k * tint.r, p.g + k * tint.g, p.b + k * tint.b};
        }
    }
}

// Deep blue sky with a faint band of the galaxy, scattered stars and a dark line of hills.
QImage night() {
    const ValueNoise noise(0x5EED57);
    Rng rng(0x5EED57);
    std::vector<Rgb> sky(static_cast<std::size_t>(themeWidth) * themeHeight);
    // The band runs diagonally; distance to it decides its glow and where stars crowd.
    const double ax = 0.05 * themeWidth, ay = 0.0, bx = 0.95 * themeWidth, by = themeHeight;
    const double len = std::hypot(bx - ax, by - ay);
    // Perpendicular distance in pixels to the endless line through a and b: the cross product
    // divided by the line's length.
    auto bandDistance = [&](double x, double y) {
        return std::fabs((bx - ax) * (ay - y) - (ax - x) * (by - ay)) / len;
    };
    for (int y = 0; y < themeHeight; ++y) {
        for (int x = 0; x < themeWidth; ++x) {
            const double t = static_cast<double>(y) / themeHeight;
            Rgb c = mix({3, 6, 20}, {16, 26, 58}, t);
            const double d = bandDistance(x, y);
            // The glow falls to 1/e at 210 pixels from the line, and the noise breaks it into
            // clouds. The noise must not be negative, as a fractional power would then give NaN.
            const double band = std::exp(-(d / 210.0) * (d / 210.0)) *
                                std::pow(noise.fbm(x * 0.005, y * 0.005, 5), 1.5);
            c = {c.r + 34 * band, c.g + 36 * band, c.b + 52 * band};
            sky[static_cast<std::size_t>(y * themeWidth + x)] = c;
        }
    }
    const Rgb tints[] = {{1.0, 1.0, 1.0}, {0.8, 0.88, 1.0}, {1.0, 0.9, 0.75}};
    for (int s = 0; s < 2600; ++s) {
        double x = rng.uniform(0.0, themeWidth), y = rng.uniform(0.0, themeHeight);
        // Odd-numbered candidates survive with a chance of 1 on the line and about 0.37 at 260
        // pixels. Rejected ones are not redrawn, so 2600 is an upper limit.
        if (s % 2 == 1 && rng.uniform() > std::exp(-std::pow(bandDistance(x, y) / 260.0, 2.0))) {
            continue; // half the stars only where the band is
        }
        // The ninth power keeps most stars faint: a draw of 0.5 gives about 0.12, and 0.9 only
        // about 0.41.
        const double brightness = 0.12 + 0.75 * std::pow(rng.uniform(), 9.0);
        // Truncating a value up to 2.99 gives index 0, 1 or 2, never past the end of `tints`.
        addStar(sky, x, y, brightness, tints[static_cast<std::size_t>(rng.uniform(0.0, 2.99))]);
    }
    return paint([&](int x, int y) {
        // Fixing the second noise coordinate makes the ridge depend on x alone, one height per
        // column. Drawn after the stars, the hills hide those behind them.
        const double ridge = themeHeight * (0.88 - 0.05 * noise.fbm(x * 0.003, 3.0, 4)) -
                             18.0 * noise.fbm(x * 0.05, 9.0, 2);
        if (y > ridge) {
            return Rgb{4, 6, 12};
        }
        return sky[static_cast<std::size_t>(y * themeWidth + x)];
    });
}

// Names must match exactly; anything else throws. The wood values fill WoodStyle by position, so
// its field order matters here.
QImage drawTheme(std::string_view image) {
    if (image == "theme_walnut.png") {
        return wood({0xBA1A7, {96, 60, 38}, {34, 20, 13}, 4, 0.04, 9.0});
    }
    if (image == "theme_oak.png") {
        return wood({0x0A4, {152, 112, 70}, {92, 62, 36}, 5, 0.035, 10.0});
    }
    if (image == "theme_fabric.png") {
        return fabric();
    }
    if (image == "theme_night.png") {
        return night();
    }
    throw std::invalid_argument("no drawing for theme image " + std::string(image));
}

} // namespace

// The list is discarded; the call is made for its side effect of having Qt load its image format
// plugins.
void prepareImageWriting() {
    (void)QImageWriter::supportedImageFormats();
}

// An unknown name throws before the path is touched, and a failed save throws too. The format is
// given explicitly, so the path's extension does not choose it.
void writeTheme(std::string_view image, const std::filesystem::path& path) {
    if (!drawTheme(image).save(QString::fromStdString(path.string()), "PNG")) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace velkin::assetgen
