#include "media_controls/mix_summary.h"

#include "catalog/catalog_query.h"
#include "catalog/sound_catalog.h"

#include <QStringList>

namespace velkin {

namespace {
const QString titleSeparator = QStringLiteral(" \u00B7 ");
const QString trackIdBase = QStringLiteral("/org/velkin_mixer/mix");
} // namespace

MixSummary summarizeMix(const OndrelController& controller) {
    QStringList labels;
    QString trackId = trackIdBase;
    for (const auto& channel : controller.audibleChannels()) {
        // What the player plays: a sound id that names nothing plays the first sound.
        const SoundPreset& preset = SoundPreset::byId(channel->soundId.toStdString());
        const QString label = toQString(preset.label);
        if (labels.contains(label)) {
            continue;
        }
        labels.append(label);
        // Catalog ids are lower-case letters and underscores, which a path element allows.
        trackId += '/' + toQString(preset.id);
    }
    if (labels.isEmpty()) {
        return {};
    }
    const auto status =
        controller.paused() ? MixSummary::Status::Paused : MixSummary::Status::Playing;
    return {status, labels.join(titleSeparator), trackId};
}

QString statusText(MixSummary::Status status) {
    switch (status) {
    case MixSummary::Status::Playing:
        return QStringLiteral("Playing");
    case MixSummary::Status::Paused:
        return QStringLiteral("Paused");
    case MixSummary::Status::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

} // namespace velkin
