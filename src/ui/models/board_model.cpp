/*
 * Mirrors the controller's channels, ready flag and theme for the board. A refresh first brings
 * the rows into channel order, then copies each channel's fields into its row and compares them
 * with the previous copy, so that only real differences are announced. QML reads these copies, not
 * the live channels. Requests to change something go to the controller and leave the rows as they
 * are until a later refresh.
 */
#include "ui/models/board_model.h"

#include "catalog/sound_catalog.h"
#include "platform/asset_locator.h"
#include "platform/failure.h"
#include "ui/models/catalog_text.h"

namespace velkin {

BoardModel::BoardModel(QObject* parent) : ControllerListModel(parent) {}

QString BoardModel::themeName() const {
    return toQString(themeForIndex(themeIndex_).name);
}

QUrl BoardModel::themeImage() const {
    const std::string path = themeForIndex(themeIndex_).assetPath();
    return QUrl::fromLocalFile(resolveAssetPath(assetBaseDir(), QString::fromStdString(path)));
}

int BoardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : channelCount();
}

QVariant BoardModel::data(const QModelIndex& index, int role) const {
    // Guards the unchecked access to rows_ below: an invalid or out-of-range index gets an empty
    // value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // The icon is looked up on each read and not kept in the row, so its roles change exactly when
    // soundId does.
    const SoundPreset& preset = SoundPreset::byId(row.soundId.toStdString());
    switch (role) {
    case ChannelIdRole:
        return row.id;
    case SoundIdRole:
        return row.soundId;
    case LabelRole:
        return row.label;
    case ChannelNameRole:
        return row.name;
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
        {ChannelIdRole, "channelId"},     {SoundIdRole, "soundId"},     {LabelRole, "label"},
        {IconNameRole, "iconName"},       {IconStyleRole, "iconStyle"}, {VolumeRole, "volume"},
        {ChannelNameRole, "channelName"},
    };
}

void BoardModel::setChannelVolume(const QString& channelId, double volume) {
    if (OndrelController* target = controller()) {
        startReported("changing a channel's volume", target->setChannelVolume(channelId, volume));
    }
}

void BoardModel::removeChannel(const QString& channelId) {
    if (OndrelController* target = controller()) {
        startReported("removing a channel", target->removeChannel(channelId));
    }
}

void BoardModel::cycleTheme() {
    if (OndrelController* target = controller()) {
        startReported("changing the board's theme", target->cycleTheme());
    }
}

void BoardModel::refresh() {
    static const std::vector<std::shared_ptr<Channel>> noChannels;
    OndrelController* source = controller();
    const int countBefore = channelCount();
    syncRows(
        rows_, source ? source->channels() : noChannels,
        [](const Row& row) -> const std::shared_ptr<Channel>& { return row.record; },
        [](const std::shared_ptr<Channel>& record) {
            // The snapshot is taken before the row is inserted, so a delegate created during the
            // insertion already reads real values. The name stays empty until nameRows has seen
            // all rows.
            Row row{record, {}, {}, 0.0, {}, {}};
            takeSnapshot(row);
            return row;
        });
    // Needed even when syncRows changed nothing: a volume step keeps the same records in the same
    // order and shows up only here.
    announceChangedRows();
    if (channelCount() != countBefore) {
        emit channelCountChanged();
    }
    const bool ready = source && source->ready();
    if (ready != ready_) {
        ready_ = ready;
        emit readyChanged();
    }
    const qint64 themeIndex = source ? source->themeIndex() : 0;
    if (themeIndex != themeIndex_) {
        themeIndex_ = themeIndex;
        emit themeChanged();
    }
}

void BoardModel::announceChangedRows() {
    // Entry i belongs to row i. Snapshot and naming add to the same entry, so a row announces all
    // its changes in one signal.
    std::vector<QList<int>> changes(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        changes[i] = takeSnapshot(rows_[i]);
    }
    // Names depend on the labels of all rows, so every snapshot must be taken first.
    nameRows(changes);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!changes[i].isEmpty()) {
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed, changes[i]);
        }
    }
}

// Labels Rain, Wind, Rain give "Rain (channel 1)", "Wind" and "Rain (channel 3)": the number is
// the place on the board, counted from 1, not a count among the duplicates. Removing or moving one
// channel can therefore rename others.
void BoardModel::nameRows(std::vector<QList<int>>& changes) {
    QHash<QString, int> channelsPerLabel;
    for (const Row& row : rows_) {
        ++channelsPerLabel[row.label];
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        QString name = row.label;
        if (channelsPerLabel.value(row.label) > 1) {
            name += QStringLiteral(" (channel %1)").arg(i + 1);
        }
        if (name != row.name) {
            row.name = std::move(name);
            changes[i] << ChannelNameRole;
        }
    }
}

QList<int> BoardModel::takeSnapshot(Row& row) {
    const Channel& channel = *row.record;
    QList<int> roles;
    if (row.id != channel.id) {
        row.id = channel.id;
        roles << ChannelIdRole;
    }
    // Label and icon derive from the sound, so one changed id reports all four roles.
    if (row.soundId != channel.soundId) {
        row.soundId = channel.soundId;
        row.label = toQString(SoundPreset::byId(row.soundId.toStdString()).label);
        roles << SoundIdRole << LabelRole << IconNameRole << IconStyleRole;
    }
    if (row.volume != channel.volume) {
        row.volume = channel.volume;
        roles << VolumeRole;
    }
    return roles;
}

} // namespace velkin
