#pragma once

#include "ui/models/preset_list_model.h"

namespace velkin {

// The sound library's list: every catalog sound, switched on or off, whose label, id or
// file name matches the query.
class LibraryModel : public PresetListModel {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit LibraryModel(QObject* parent = nullptr);

    // Not waited for; the row follows the controller's notification.
    Q_INVOKABLE void setSoundEnabled(const QString& soundId, bool enabled);
    // Switches on all catalog sounds one after the other, whatever the query. The pass
    // holds only the controller, so it runs on after the page has gone.
    Q_INVOKABLE void enableAll();

  protected:
    std::vector<const SoundPreset*> selectPresets(const OndrelController& controller,
                                                  const QString& query) const override;
};

} // namespace velkin
