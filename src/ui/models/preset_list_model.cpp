/*
 * Keeps a list of pointers to catalog sounds in step with what a subclass's selectPresets()
 * returns for the controller and the query. A query edit leads to refresh(), which merges the new
 * selection into the rows and then announces what changed. Whether a sound is switched on is not
 * stored in a row: data() asks the controller each time.
 */
#include "ui/models/preset_list_model.h"

#include "ui/models/catalog_text.h"

namespace velkin {

PresetListModel::PresetListModel(QObject* parent) : ControllerListModel(parent) {}

QString PresetListModel::query() const {
    return query_;
}

void PresetListModel::setQuery(const QString& query) {
    if (query_ == query) {
        return;
    }
    query_ = query;
    // The rows are updated before queryChanged goes out, so its handlers already find the list
    // that belongs to the new query.
    refresh();
    emit queryChanged();
}

int PresetListModel::count() const {
    return static_cast<int>(rows_.size());
}

int PresetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PresetListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    // Rows are bare pointers, so the presets must outlive them.
    const SoundPreset& preset = *rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SoundIdRole:
        return toQString(preset.id);
    case Qt::DisplayRole:
    case LabelRole:
        return toQString(preset.label);
    case FileRole:
        return toQString(preset.file);
    case IconNameRole:
        return toQString(preset.icon.name);
    case IconStyleRole:
        return glyphStyleName(preset.icon.style);
    case EnabledRole:
        return controller() != nullptr && controller()->isSoundEnabled(toQString(preset.id));
    default:
        return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const {
    return {
        {SoundIdRole, "soundId"},   {LabelRole, "label"},         {FileRole, "file"},
        {IconNameRole, "iconName"}, {IconStyleRole, "iconStyle"}, {EnabledRole, "soundEnabled"},
    };
}

QString PresetListModel::soundIdAt(int row) const {
    if (row < 0 || row >= count()) {
        return {};
    }
    return toQString(rows_[static_cast<std::size_t>(row)]->id);
}

void PresetListModel::refresh() {
    const int before = count();
    // Without a controller the selection is empty, which clears the list.
    const std::vector<const SoundPreset*> next =
        controller() ? selectPresets(*controller(), query_) : std::vector<const SoundPreset*>{};
    // A row is its own key: the same pointer means the same sound, and a new row is simply the
    // wanted pointer.
    const auto itself = [](const SoundPreset* preset) { return preset; };
    syncRows(rows_, next, itself, itself);
    // A kept row's sound stays the same; only its switched-on state may have changed.
    if (!rows_.empty()) {
        emit dataChanged(index(0), index(count() - 1), {EnabledRole});
    }
    if (count() != before) {
        emit countChanged();
    }
}

} // namespace velkin
