/*
 * Plays a random user against the controller, and works out how much memory the engine may hold
 * for the board that results. Each call of nextOperation picks one action from the seeded
 * generator and the board's present size, and returns the controller's task for the caller to
 * finish before asking for the next. engineBoundFor is independent of the user: it reads the
 * board's channels, finds their files and adds up decoded sizes taken from the file headers.
 */
#include "soak_board.h"

#include "platform/asset_locator.h"

#include <map>
#include <set>
#include <sndfile.h>

namespace velkin {

namespace {

constexpr std::size_t perClipSlackBytes = 64 * 1024;
// A voice still streaming holds a second of audio ahead, its decoder and its resampler.
constexpr std::size_t perVoiceSlackBytes = 1024 * 1024;

QString idOf(const SoundPreset& preset) {
    return QString::fromUtf8(preset.id.data(), static_cast<qsizetype>(preset.id.size()));
}

// Decoded size of one file at `sampleRate`, from its header; cached, as files never change.
std::size_t decodedBytes(const QString& file, int sampleRate) {
    // Keyed by file alone, so a process has to keep to one sampleRate: the first size worked out
    // for a file stays.
    static std::map<QString, std::size_t> known;
    if (auto found = known.find(file); found != known.end()) {
        return found->second;
    }
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.toLocal8Bit().constData(), SFM_READ, &info);
    if (sound == nullptr) {
        // A file that cannot be opened adds nothing beyond the clip's slack.
        return known[file] = 0;
    }
    sf_close(sound);
    // Three seconds at 44100 Hz are 132300 frames, or 144000 at 48000 Hz, plus one for rounding.
    // In 16-bit stereo that makes 576004 bytes, and 604804 with the twentieth added below.
    const double frames =
        static_cast<double>(info.frames) * sampleRate / std::max(1, info.samplerate) + 1;
    const auto bytes = static_cast<std::size_t>(frames) * std::min(info.channels, 2) * 2;
    return known[file] = bytes + bytes / 20;
}

} // namespace

SoakUser::SoakUser(OndrelController& controller, std::uint32_t seed)
    : controller_(controller), random_(seed) {}

QCoro::Task<> SoakUser::nextOperation() {
    const std::size_t size = controller_.channels().size();
    if (size < minChannels) {
        return add();
    }
    if (size > maxChannels) {
        return remove();
    }
    // Out of 100: 70 slider moves, 8 adds, 8 removals, 7 sound changes, 4 theme changes and 3
    // library toggles. Adding and removing weigh the same, so the board wanders instead of
    // drifting to one end.
    const unsigned roll = random_() % 100;
    if (roll < 70) {
        return moveSlider();
    }
    if (roll < 78) {
        // At a size limit the roll turns into its opposite: with 20 channels, every roll from 70
        // to 85 removes one.
        return size < maxChannels ? add() : remove();
    }
    if (roll < 86) {
        return size > minChannels ? remove() : add();
    }
    if (roll < 93) {
        return changeSound();
    }
    if (roll < 97) {
        return controller_.cycleTheme();
    }
    return toggleSound();
}

QCoro::Task<> SoakUser::add() {
    return controller_.addChannel(enabledSoundOtherThan({}));
}

QCoro::Task<> SoakUser::remove() {
    return controller_.removeChannel(someChannel().id);
}

QCoro::Task<> SoakUser::changeSound() {
    const Channel& channel = someChannel();
    return controller_.changeChannelSound(channel.id, enabledSoundOtherThan(channel.soundId));
}

QCoro::Task<> SoakUser::moveSlider() {
    // Now and then all the way down, where the player pauses.
    const double volume =
        random_() % 10 == 0 ? 0.0 : std::uniform_real_distribution<double>(0, 1)(random_);
    return controller_.setChannelVolume(someChannel().id, volume);
}

QCoro::Task<> SoakUser::toggleSound() {
    const QString id = idOf(soundCatalog[random_() % soundCatalog.size()]);
    return controller_.setSoundEnabled(id, !controller_.isSoundEnabled(id));
}

// The board must not be empty, or the modulo divides by zero; nextOperation sees to that by adding
// first while there are fewer than minChannels.
const Channel& SoakUser::someChannel() {
    const auto& channels = controller_.channels();
    return *channels[random_() % channels.size()];
}

QString SoakUser::enabledSoundOtherThan(const QString& current) {
    const auto presets = controller_.presetsForPicker({});
    // Bounded, because the picker may offer nothing but the current sound.
    for (int attempt = 0; attempt < 64 && !presets.empty(); ++attempt) {
        const QString id = idOf(*presets[random_() % presets.size()]);
        if (id != current) {
            return id;
        }
    }
    // Everything else switched off: the user would switch one back on first.
    for (const SoundPreset& preset : soundCatalog) {
        if (idOf(preset) != current) {
            return idOf(preset);
        }
    }
    return current;
}

std::size_t engineBoundFor(const OndrelController& controller, const QString& assetBaseDir,
                           int sampleRate) {
    std::set<QString> files;
    for (const auto& channel : controller.channels()) {
        const SoundPreset& preset = SoundPreset::byId(channel->soundId.toStdString());
        files.insert(resolveAssetPath(assetBaseDir, QString::fromStdString(preset.assetPath())));
    }
    // Voices count per channel but clips per distinct file: three channels on two files get 3 MiB
    // of voice slack and two decoded clips, each with 64 KiB on top.
    std::size_t bound = controller.channels().size() * perVoiceSlackBytes;
    for (const QString& file : files) {
        bound += decodedBytes(file, sampleRate) + perClipSlackBytes;
    }
    return bound;
}

} // namespace velkin
