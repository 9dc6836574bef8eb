/*
 * Lists the catalog sounds that match a query and passes switching requests on to the controller.
 * The requests are started through startReported and leave the rows alone; which sounds are listed
 * depends on the query only, not on the controller.
 */
#include "library_model.h"

#include "catalog_text.h"
#include "failure.h"

namespace velkin {

namespace {
// Taken by value, the pointer lives in the coroutine itself; it turns null if the controller is
// destroyed during a wait, hence the check before each sound.
QCoro::Task<> enableEverySound(QPointer<OndrelController> controller) {
    for (const SoundPreset& preset : soundCatalog) {
        if (controller == nullptr) {
            co_return;
        }
        co_await controller->setSoundEnabled(toQString(preset.id), true);
    }
}

bool containsFolded(std::string_view field, const QString& foldedQuery) {
    return toQString(field).toLower().contains(foldedQuery);
}
} // namespace

LibraryModel::LibraryModel(QObject* parent) : PresetListModel(parent) {}

void LibraryModel::setSoundEnabled(const QString& soundId, bool enabled) {
    if (OndrelController* target = controller()) {
        startReported("setSoundEnabled", target->setSoundEnabled(soundId, enabled));
    }
}

void LibraryModel::enableAll() {
    if (OndrelController* target = controller()) {
        startReported("Enable all", enableEverySound(target));
    }
}

bool LibraryModel::matches(const SoundPreset& preset, const QString& foldedQuery) {
    return foldedQuery.isEmpty() || containsFolded(preset.label, foldedQuery) ||
           containsFolded(preset.id, foldedQuery) || containsFolded(preset.file, foldedQuery);
}

std::vector<const SoundPreset*> LibraryModel::selectPresets(const OndrelController&,
                                                            const QString& query) const {
    // matches expects a query folded like this: "  Rain " becomes "rain", and blanks alone become
    // empty, which keeps every sound.
    const QString folded = query.trimmed().toLower();
    std::vector<const SoundPreset*> kept;
    for (const SoundPreset& preset : soundCatalog) {
        if (matches(preset, folded)) {
            kept.push_back(&preset);
        }
    }
    return kept;
}

} // namespace velkin
