#include "fixture_assets.h"

#include "sound_catalog.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkin {

namespace {

constexpr double fixtureSeconds = 3.0;

int formatFor(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "wav")
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (suffix == "flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (suffix == "ogg")
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    if (suffix == "mp3")
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    throw std::runtime_error("no fixture format for " + file.toStdString());
}

// A tone with a little beating, at half scale: loud enough to matter in the mix.
std::vector<float> loop(int rate, int channels, int index) {
    const auto frames = static_cast<std::size_t>(fixtureSeconds * rate);
    const double pitch = 110.0 * (1 + index % 7);
    std::vector<float> samples(frames * channels);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / rate;
        const double value = 0.35 * std::sin(2 * std::numbers::pi * pitch * t) +
                             0.15 * std::sin(2 * std::numbers::pi * (pitch * 1.5 + 0.5) * t);
        for (int c = 0; c < channels; ++c)
            samples[frame * channels + c] = static_cast<float>(value);
    }
    return samples;
}

void writeFixture(const QString& file, int index) {
    SF_INFO info{};
    info.samplerate = index % 2 == 0 ? 44100 : 48000;
    info.channels = index % 3 == 0 ? 1 : 2;
    info.format = formatFor(file);
    QDir().mkpath(QFileInfo(file).path());
    SNDFILE* sound = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (sound == nullptr)
        throw std::runtime_error("cannot write " + file.toStdString() + ": " +
                                 sf_strerror(nullptr));
    const std::vector<float> samples = loop(info.samplerate, info.channels, index);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / info.channels;
    const sf_count_t written = sf_writef_float(sound, samples.data(), frames);
    sf_close(sound);
    if (written != frames)
        throw std::runtime_error("short write to " + file.toStdString());
}

} // namespace

void writeFixtureAssets(const QString& baseDir) {
    for (std::size_t i = 0; i < soundCatalog.size(); ++i) {
        const QString file = baseDir + '/' + QString::fromStdString(soundCatalog[i].assetPath());
        if (!QFileInfo::exists(file)) // catalog sounds may share a file
            writeFixture(file, static_cast<int>(i));
    }
}

} // namespace velkin
