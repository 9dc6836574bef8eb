#include "ui/models/picker_model.h"

#include "platform/failure.h"

namespace velkin {

namespace {
// An empty text is a real channel id (one restored from disk may be empty), so only a
// missing value means "new channel".
bool isAbsent(const QVariant& channelId) {
    return !channelId.isValid() || channelId.metaType() == QMetaType::fromType<std::nullptr_t>();
}
} // namespace

PickerModel::PickerModel(QObject* parent) : PresetListModel(parent) {}

void PickerModel::pick(const QString& soundId, const QVariant& channelId) {
    OndrelController* target = controller();
    if (target == nullptr) {
        return;
    }
    // The controller's coroutines take their arguments by value, so nothing here has to
    // outlive the sheet.
    if (isAbsent(channelId)) {
        startReported("adding a channel", target->addChannel(soundId));
    } else {
        startReported("changing a channel's sound",
                      target->changeChannelSound(channelId.toString(), soundId));
    }
}

std::vector<const SoundPreset*> PickerModel::selectPresets(const OndrelController& controller,
                                                           const QString& query) const {
    return controller.presetsForPicker(query);
}

} // namespace velkin
