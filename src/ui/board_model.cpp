/*
 * Shows the controller's channels to views as a flat list. Each row keeps its channel record and a
 * copy of the values last shown, so a refresh finds changes by comparing the two. The controller's
 * change signal drives that refresh: rows are removed, inserted or moved first, then differing
 * values are announced. Edits travel the other way, straight to the controller, and reach the rows
 * only through a later refresh.
 */
#include "board_model.h"

#include "asset_locator.h"
#include "catalog_text.h"
#include "failure.h"
#include "sound_catalog.h"

#include <algorithm>

namespace velkin {

BoardModel::BoardModel(QObject* parent) : QAbstractListModel(parent) {}

// The old connection is cut first, so a former controller no longer triggers refreshes. The
// closing refresh() picks up what the new controller already holds; with null it empties the list
// and resets ready and the theme index.
void BoardModel::setController(OndrelController* controller) {
    if (controller_ == controller) {
        return;
    }
    QObject::disconnect(listener_);
    controller_ = controller;
    if (controller_) {
        listener_ = connect(controller_, &OndrelController::changed, this, &BoardModel::refresh);
    }
    emit controllerChanged();
    refresh();
}

QString BoardModel::themeName() const {
    return toQString(themeForIndex(themeIndex_).name);
}

QUrl BoardModel::themeImage() const {
    const std::string path = themeForIndex(themeIndex_).assetPath();
    return QUrl::fromLocalFile(resolveAssetPath(assetBaseDir(), QString::fromStdString(path)));
}

int BoardModel::rowCount(const QModelIndex& parent) const {
    // A list's rows have no children, so a valid parent has to answer 0.
    return parent.isValid() ? 0 : channelCount();
}

// Answers from the row's copies, not the live record, so a view sees a new value only once it is
// announced. Label and icon are looked up from the sound id on each call.
QVariant BoardModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const SoundPreset& preset = SoundPreset::byId(row.soundId.toStdString());
    switch (role) {
    case ChannelIdRole:
        return row.id;
    case SoundIdRole:
        return row.soundId;
    case LabelRole:
        return toQString(preset.label);
    case IconNameRole:
        return toQString(preset.icon.name);
    case IconStyleRole:
        return glyphStyleName(preset.icon.style);
    case VolumeRole:
        return row.volume;
    default:
        return {};
    }
}

QHash<int, QByteArray> BoardModel::roleNames() const {
    return {
        {ChannelIdRole, "channelId"}, {SoundIdRole, "soundId"},     {LabelRole, "label"},
        {IconNameRole, "iconName"},   {IconStyleRole, "iconStyle"}, {VolumeRole, "volume"},
    };
}

void BoardModel::setChannelVolume(const QString& channelId, double volume) {
    if (controller_) {
        startReported("setChannelVolume", controller_->setChannelVolume(channelId, volume));
    }
}

void BoardModel::removeChannel(const QString& channelId) {
    if (controller_) {
        startReported("removeChannel", controller_->removeChannel(channelId));
    }
}

void BoardModel::cycleTheme() {
    if (controller_) {
        startReported("cycleTheme", controller_->cycleTheme());
    }
}

// Each member is stored before its signal is emitted, so a handler that reads the property gets
// the new value. The count is compared around the sync, so swapping one channel for another emits
// nothing for it.
void BoardModel::refresh() {
    static const std::vector<std::shared_ptr<Channel>> noChannels;
    const int countBefore = channelCount();
    syncRows(controller_ ? controller_->channels() : noChannels);
    if (channelCount() != countBefore) {
        emit channelCountChanged();
    }
    const bool ready = controller_ && controller_->ready();
    if (ready != ready_) {
        ready_ = ready;
        emit readyChanged();
    }
    const qint64 themeIndex = controller_ ? controller_->themeIndex() : 0;
    if (themeIndex != themeIndex_) {
        themeIndex_ = themeIndex;
        emit themeChanged();
    }
}

// With rows A B C and channels C A D, removal leaves A C, position 0 moves C up to give C A,
// position 1 already fits, and position 2 inserts D. Values are compared only after that, when the
// row numbers sent with dataChanged are final. A row just inserted has fresh copies and normally
// announces nothing.
void BoardModel::syncRows(const std::vector<std::shared_ptr<Channel>>& channels) {
    removeRowsNotIn(channels);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        placeRow(static_cast<int>(i), channels[i]);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const QList<int> roles = takeSnapshot(rows_[i]);
        if (!roles.isEmpty()) {
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed, roles);
        }
    }
}

void BoardModel::removeRowsNotIn(const std::vector<std::shared_ptr<Channel>>& channels) {
    // Runs from the end so that an erased row doesn't shift the indexes still to be visited. Rows
    // are matched by record pointer, not by id.
    for (int i = channelCount() - 1; i >= 0; --i) {
        const auto& record = rows_[static_cast<std::size_t>(i)].record;
        if (std::find(channels.begin(), channels.end(), record) == channels.end()) {
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
        }
    }
}

// Puts the row of `record` at `position`: moved up from further down, or inserted new.
void BoardModel::placeRow(int position, const std::shared_ptr<Channel>& record) {
    const auto at = rows_.begin() + position;
    if (at != rows_.end() && at->record == record) {
        return;
    }
    // Positions before this one are already settled, so the search starts here, and a match can
    // only lie further down.
    const auto found =
        std::find_if(at, rows_.end(), [&](const Row& row) { return row.record == record; });
    if (found == rows_.end()) {
        beginInsertRows({}, position, position);
        Row row{record, {}, {}, 0.0};
        // Filled before the insertion, since views may ask for the row's data as soon as
        // endInsertRows() runs.
        takeSnapshot(row);
        rows_.insert(at, std::move(row));
        endInsertRows();
        return;
    }
    const int from = static_cast<int>(found - rows_.begin());
    // Qt takes the destination as the row to insert before, counted before the move. Moving up,
    // that equals the final position: from 2 to 0 turns A B C into C A B.
    beginMoveRows({}, from, from, {}, position);
    // Taken out before the erase, which invalidates `found`.
    Row moved = std::move(*found);
    rows_.erase(found);
    rows_.insert(rows_.begin() + position, std::move(moved));
    endMoveRows();
}

// Brings the row's copies up to date with its record and returns the roles that changed, empty
// when nothing did. Records are shared and can change in place, so these copies are what reveals a
// difference.
QList<int> BoardModel::takeSnapshot(Row& row) {
    const Channel& channel = *row.record;
    QList<int> roles;
    if (row.id != channel.id) {
        row.id = channel.id;
        roles << ChannelIdRole;
    }
    if (row.soundId != channel.soundId) {
        row.soundId = channel.soundId;
        // data() derives the label and both icon roles from the sound id, so they have to be
        // announced along with it.
        roles << SoundIdRole << LabelRole << IconNameRole << IconStyleRole;
    }
    if (row.volume != channel.volume) {
        row.volume = channel.volume;
        roles << VolumeRole;
    }
    return roles;
}

} // namespace velkin
