/*
 * Chooses the catalog sounds the library shows for a query, in catalog order, and forwards
 * switching requests to the controller without touching the rows.
 */
#include "ui/models/library_model.h"

#include "platform/failure.h"
#include "ui/models/catalog_text.h"

namespace velkin {

namespace {
QCoro::Task<> enableEverySound(QPointer<OndrelController> controller) {
    for (const SoundPreset& preset : soundCatalog) {
        if (controller == nullptr) {
            co_return;
        }
        // Each switch is awaited before the next begins. The controller may be destroyed
        // meanwhile, so the guarded pointer is tested again on every round.
        co_await controller->setSoundEnabled(toQString(preset.id), true);
    }
}
} // namespace

LibraryModel::LibraryModel(QObject* parent) : PresetListModel(parent) {}

void LibraryModel::setSoundEnabled(const QString& soundId, bool enabled) {
    if (OndrelController* target = controller()) {
        startReported("switching a sound on or off", target->setSoundEnabled(soundId, enabled));
    }
}

void LibraryModel::enableAll() {
    if (OndrelController* target = controller()) {
        startReported("switching every sound on", enableEverySound(target));
    }
}

std::vector<const SoundPreset*> LibraryModel::selectPresets(const OndrelController&,
                                                            const QString& query) const {
    // Folded once, since the same text is compared with every sound. The result points into the
    // catalog itself and copies no preset.
    const QString folded = foldedQuery(query);
    std::vector<const SoundPreset*> kept;
    for (const SoundPreset& preset : soundCatalog) {
        if (libraryMatches(preset, folded)) {
            kept.push_back(&preset);
        }
    }
    return kept;
}

} // namespace velkin
