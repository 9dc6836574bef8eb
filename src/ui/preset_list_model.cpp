/*
 * Lists catalog sounds for a view and follows a controller it is given. A new controller, a change
 * it announces and a query edit all end in refresh(), which asks selectPresets() for the wanted
 * sounds and hands them to applyRows(). That merges them into the rows by removing and inserting
 * whole runs, so rows whose sound stays are never taken out. The merge needs both lists in catalog
 * order.
 */
#include "preset_list_model.h"

#include "catalog_text.h"

#include <algorithm>

namespace velkin {

PresetListModel::PresetListModel(QObject* parent) : QAbstractListModel(parent) {}

OndrelController* PresetListModel::controller() const {
    return _controller;
}

void PresetListModel::setController(OndrelController* controller) {
    if (_controller == controller) {
        return;
    }
    // Without this a former controller that lives on would keep refreshing the list.
    disconnect(_changedConnection);
    _controller = controller;
    if (controller != nullptr) {
        _changedConnection =
            connect(controller, &OndrelController::changed, this, &PresetListModel::refresh);
    }
    // The rows already belong to the new controller, or are empty without one, when
    // controllerChanged is heard.
    refresh();
    emit controllerChanged();
}

QString PresetListModel::query() const {
    return _query;
}

void PresetListModel::setQuery(const QString& query) {
    if (_query == query) {
        return;
    }
    _query = query;
    // Comes before the signal, so a handler of queryChanged reads rows and count that match the
    // new text.
    refresh();
    emit queryChanged();
}

int PresetListModel::count() const {
    return static_cast<int>(_rows.size());
}

int PresetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PresetListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const SoundPreset& preset = *_rows[static_cast<std::size_t>(index.row())];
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
        // Asked of the controller at each read and not kept in the row, which is why applyRows()
        // announces kept rows too.
        return _controller != nullptr && _controller->isSoundEnabled(toQString(preset.id));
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
    return toQString(_rows[static_cast<std::size_t>(row)]->id);
}

// Picks no sounds whatever the query, so with this implementation the list stays empty.
std::vector<const SoundPreset*> PresetListModel::selectPresets(const OndrelController&,
                                                               const QString&) const {
    return {};
}

void PresetListModel::refresh() {
    if (_controller == nullptr) {
        applyRows({});
        return;
    }
    applyRows(selectPresets(*_controller, _query));
}

void PresetListModel::applyRows(const std::vector<const SoundPreset*>& next) {
    const int before = count();
    // Both lists follow catalog order (the rows point into soundCatalog), so one merge
    // pass finds the runs of sounds that left and that came.
    std::size_t row = 0;
    auto wanted = next.begin();
    // Take rows A, C, D and wanted B, C. A comes before B and is removed; B comes before C and is
    // inserted; C matches and is kept; D is left over once the wanted sounds run out, and is
    // removed.
    while (row < _rows.size() || wanted != next.end()) {
        if (row < _rows.size() && wanted != next.end() && _rows[row] == *wanted) {
            ++row;
            ++wanted;
            continue;
        }
        // Made anew in each round because erasing and inserting invalidate iterators into _rows;
        // the position in row stays usable.
        const auto from = _rows.begin() + static_cast<std::ptrdiff_t>(row);
        // Comparing pointers stands for comparing catalog positions, which holds only while both
        // lists point into the same array. The run ends at the first row that is not before the
        // wanted sound.
        const auto leaving = wanted == next.end()
                                 ? _rows.end()
                                 : std::find_if(from, _rows.end(),
                                                [&](const SoundPreset* p) { return p >= *wanted; });
        if (leaving != from) {
            removeRun(from, leaving);
            // row stays put: after the removal it already denotes the row that followed the run.
            continue;
        }
        // Here a wanted sound is left, and it comes before the current row or there are no more
        // rows. The run therefore holds at least one sound, and the loop moves on.
        const auto coming = row == _rows.size()
                                ? next.end()
                                : std::find_if(wanted, next.end(),
                                               [&](const SoundPreset* p) { return p >= *from; });
        insertRun(row, wanted, coming);
        // Steps over the inserted rows, which already match their wanted sounds.
        row += static_cast<std::size_t>(coming - wanted);
        wanted = coming;
    }
    // Kept rows are rebuilt too: their switched-on state may be what changed.
    if (!_rows.empty()) {
        // Names no roles, so views read all of them again. An empty list has no first and last
        // index to give.
        emit dataChanged(index(0), index(count() - 1));
    }
    if (count() != before) {
        emit countChanged();
    }
}

// The run must not be empty, as Qt expects the last row inclusively: from row 2 up to but not
// including row 5 is announced as 2 to 4. The first row is worked out before erase() invalidates
// the iterators.
void PresetListModel::removeRun(Rows::iterator from, Rows::iterator to) {
    const int first = static_cast<int>(from - _rows.begin());
    beginRemoveRows({}, first, first + static_cast<int>(to - from) - 1);
    _rows.erase(from, to);
    endRemoveRows();
}

// The iterators must point into another list than _rows, since a vector can't insert a range of
// its own elements. Here too the run must hold at least one sound.
void PresetListModel::insertRun(std::size_t at, Rows::const_iterator from,
                                Rows::const_iterator to) {
    const int first = static_cast<int>(at);
    beginInsertRows({}, first, first + static_cast<int>(to - from) - 1);
    _rows.insert(_rows.begin() + static_cast<std::ptrdiff_t>(at), from, to);
    endInsertRows();
}

} // namespace velkin
