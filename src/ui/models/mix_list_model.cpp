/*
 * Mirrors the controller's saved mixes as list rows and passes the page's commands back to it.
 * Control meets in refresh(), which runs when the controller is exchanged or announces its mixes:
 * it lines the rows up by name, then fills in their sounds, then updates the count and the two
 * flags. The commands don't touch the rows; they start an operation on the controller, and its
 * result shows at a later refresh.
 */
#include "ui/models/mix_list_model.h"

#include "catalog/catalog_query.h"
#include "platform/failure.h"

#include <QStringList>

namespace velkin {

MixListModel::MixListModel(QObject* parent) : ControllerListModel(parent) {
    connect(this, &ControllerListModel::controllerChanged, this, &MixListModel::followMixes);
}

void MixListModel::followMixes() {
    // The old controller may live on, and without this its mixesChanged would still refresh a
    // model that no longer shows it.
    disconnect(mixesListener_);
    if (OndrelController* target = controller()) {
        mixesListener_ =
            connect(target, &OndrelController::mixesChanged, this, &MixListModel::refresh);
    }
    // Also runs without a controller, which empties the rows and turns both flags off.
    refresh();
}

QString MixListModel::soundsText(const SavedMix& mix) {
    QStringList labels;
    for (const MixChannel& channel : mix.channels) {
        const QString label = toQString(SoundPreset::byId(channel.soundId.toStdString()).label);
        // A channel at or below the threshold is left out, and a label is listed once: two audible
        // Rain channels and a silent Fire crackle give just "Rain".
        if (channel.volume > audibleThreshold && !labels.contains(label)) {
            labels.append(label);
        }
    }
    return labels.isEmpty() ? QStringLiteral("Every channel silent")
                            : labels.join(QStringLiteral(" \u00B7 "));
}

void MixListModel::refresh() {
    const OndrelController* source = controller();
    // Stands in for the mixes when there is no controller, so the steps below need no case of
    // their own.
    const std::vector<SavedMix> none;
    const std::vector<SavedMix>& mixes = source ? source->mixes() : none;
    std::vector<QString> names;
    for (const SavedMix& mix : mixes) {
        names.push_back(mix.name);
    }
    // Has to be read before syncRows() alters rows_, from which count() is computed.
    const int before = count();
    syncRows(
        rows_, names, [](const Row& row) { return row.name; },
        [](const QString& name) {
            // The sounds stay empty here because only the name is at hand; the loop below fills
            // them in.
            return Row{name, QString()};
        });
    // A mix saved again under its name keeps its row and changes what it plays.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Pairing by position relies on syncRows() having left one row per mix in the order of
        // names.
        const QString sounds = soundsText(mixes[i]);
        if (rows_[i].sounds != sounds) {
            rows_[i].sounds = sounds;
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {SoundsRole});
        }
    }
    if (count() != before) {
        emit countChanged();
    }
    // The last answers for saving and undoing are kept in members, so their signals go out only
    // when an answer flips, not at each refresh.
    const bool canSave = source && !source->channels().empty();
    if (canSave != canSave_) {
        canSave_ = canSave;
        emit canSaveChanged();
    }
    const bool canUndo = source && source->canUndoDeleteMix();
    if (canUndo != canUndoDelete_) {
        canUndoDelete_ = canUndo;
        emit canUndoDeleteChanged();
    }
}

int MixListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant MixListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole:
        return row.name;
    case SoundsRole:
        return row.sounds;
    default:
        return {};
    }
}

QHash<int, QByteArray> MixListModel::roleNames() const {
    return {{NameRole, "name"}, {SoundsRole, "sounds"}};
}

QString MixListModel::nameAt(int row) const {
    // A row outside the list, such as -1 for no selection, gives an empty name.
    return row >= 0 && row < count() ? rows_[static_cast<std::size_t>(row)].name : QString();
}

QString MixListModel::proposedName() const {
    return controller() ? controller()->proposedMixName() : QString();
}

bool MixListModel::exists(const QString& name) const {
    // The lookup uses the name as mixName() returns it, whereas save() hands the text on as it was
    // typed.
    return controller() && controller()->findMix(mixName(name)) != nullptr;
}

void MixListModel::save(const QString& name) {
    if (OndrelController* target = controller()) {
        startReported("saving a mix", target->saveMix(name));
    }
}

void MixListModel::rename(const QString& name, const QString& newName) {
    if (OndrelController* target = controller()) {
        startReported("renaming a mix", target->renameMix(name, newName));
    }
}

void MixListModel::remove(const QString& name) {
    if (OndrelController* target = controller()) {
        startReported("deleting a mix", target->deleteMix(name));
    }
}

void MixListModel::undoRemove() {
    if (OndrelController* target = controller()) {
        startReported("putting a mix back", target->undoDeleteMix());
    }
}

void MixListModel::load(const QString& name) {
    if (OndrelController* target = controller()) {
        startReported("loading a mix", target->loadMix(name));
    }
}

} // namespace velkin
