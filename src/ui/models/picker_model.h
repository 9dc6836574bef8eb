#pragma once

#include "ui/models/preset_list_model.h"

#include <QVariant>

namespace velkin {

// The sound picker's list: the switched-on sounds that match the query.
class PickerModel : public PresetListModel {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit PickerModel(QObject* parent = nullptr);

    // Adds a channel with the sound when channelId is undefined or null, otherwise gives
    // that channel the sound. Nobody waits: the sheet that asks is already closing.
    Q_INVOKABLE void pick(const QString& soundId, const QVariant& channelId);

  protected:
    std::vector<const SoundPreset*> selectPresets(const OndrelController& controller,
                                                  const QString& query) const override;
};

} // namespace velkin
