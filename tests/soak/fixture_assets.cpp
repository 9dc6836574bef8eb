/*
 * Fills a folder with synthetic tones at the paths the sound catalog names. An entry's index alone
 * settles its pitch, sample rate and channel count, so the same catalog gives the same sounds on
 * every run. When entries share a file, the first one decides what it holds.
 */
#include "fixture_assets.h"

#include "catalog/sound_catalog.h"
#include "sound_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <numbers>

namespace velkin {

namespace {

constexpr double fixtureSeconds = 3.0;

// A tone with a little beating, at half scale: loud enough to matter in the mix.
engine::testing::Signal tone(int rate, int index) {
    const double pitch = 110.0 * (1 + index % 7);
    return [rate, pitch](std::size_t frame, float& left, float& right) {
        const double t = static_cast<double>(frame) / rate;
        const double value = 0.35 * std::sin(2 * std::numbers::pi * pitch * t) +
                             0.15 * std::sin(2 * std::numbers::pi * (pitch * 1.5 + 0.5) * t);
        left = right = static_cast<float>(value);
    };
}

void writeFixture(const QString& file, int index) {
    // The two cycles have lengths 2 and 3, so six entries in a row cover every pairing: index 0 is
    // 44100 Hz mono, 3 is 48000 Hz mono, 4 is 44100 Hz stereo.
    const int rate = index % 2 == 0 ? 44100 : 48000;
    const int channels = index % 3 == 0 ? 1 : 2;
    QDir().mkpath(QFileInfo(file).path());
    engine::testing::writeSound(
        file.toStdString(), engine::testing::formatFor(QFileInfo(file).suffix().toStdString()),
        rate, static_cast<std::size_t>(fixtureSeconds * rate), tone(rate, index), channels);
}

} // namespace

void writeFixtureAssets(const QString& baseDir) {
    for (std::size_t i = 0; i < soundCatalog.size(); ++i) {
        const QString file = baseDir + '/' + QString::fromStdString(soundCatalog[i].assetPath());
        if (!QFileInfo::exists(file)) { // catalog sounds may share a file
            writeFixture(file, static_cast<int>(i));
        }
    }
}

} // namespace velkin
