#pragma once

#include "controller/ondrel_controller.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace velkin {

// A list that mirrors the controller: it reads the controller again at each change
// notification, and when given another controller, and brings its rows up to date by
// removing, moving and inserting rows, never by a reset, so the delegate of a row that
// stays (and a control under the pointer in it) keeps its identity.
class ControllerListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(velkin::OndrelController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)

  public:
    explicit ControllerListModel(QObject* parent = nullptr);

    OndrelController* controller() const { return controller_; }
    void setController(OndrelController* controller);

  signals:
    void controllerChanged();

  protected:
    // Reads the controller, or nothing when there is none, into the rows.
    virtual void refresh() = 0;

    // Brings `rows` into the order of `keys` (each key at most once): rows whose key has
    // gone are removed, rows that stay are moved where needed and otherwise left alone, and
    // each new key gets makeRow(key). Neighbouring rows leave and come as one run.
    template <typename Row, typename Key, typename KeyOf, typename MakeRow>
    void syncRows(std::vector<Row>& rows, const std::vector<Key>& keys, KeyOf keyOf,
                  MakeRow makeRow);

  private:
    template <typename Row, typename Key, typename KeyOf>
    void removeRowsNotIn(std::vector<Row>& rows, const std::vector<Key>& keys, KeyOf keyOf);

    QPointer<OndrelController> controller_;
    QMetaObject::Connection listener_;
};

template <typename Row, typename Key, typename KeyOf, typename MakeRow>
void ControllerListModel::syncRows(std::vector<Row>& rows, const std::vector<Key>& keys,
                                   KeyOf keyOf, MakeRow makeRow) {
    const auto same = [&](const Row& row, const Key& key) { return keyOf(row) == key; };
    // Most notifications (a volume step) leave the rows where they are.
    if (std::equal(rows.begin(), rows.end(), keys.begin(), keys.end(), same)) {
        return;
    }
    removeRowsNotIn(rows, keys, keyOf);
    std::unordered_set<Key> present;
    for (const Row& row : rows) {
        present.insert(keyOf(row));
    }
    for (std::size_t at = 0; at < keys.size();) {
        if (at < rows.size() && same(rows[at], keys[at])) {
            ++at;
            continue;
        }
        if (present.count(keys[at]) == 0) {
            std::size_t end = at + 1;
            while (end < keys.size() && present.count(keys[end]) == 0) {
                ++end;
            }
            std::vector<Row> fresh;
            fresh.reserve(end - at);
            std::transform(keys.begin() + static_cast<std::ptrdiff_t>(at),
                           keys.begin() + static_cast<std::ptrdiff_t>(end),
                           std::back_inserter(fresh), makeRow);
            beginInsertRows({}, static_cast<int>(at), static_cast<int>(end) - 1);
            rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at),
                        std::make_move_iterator(fresh.begin()),
                        std::make_move_iterator(fresh.end()));
            endInsertRows();
            at = end;
            continue;
        }
        // A row that stays but sits further down.
        const auto found = std::find_if(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.end(),
                                        [&](const Row& row) { return same(row, keys[at]); });
        const int from = static_cast<int>(found - rows.begin());
        beginMoveRows({}, from, from, {}, static_cast<int>(at));
        Row moved = std::move(*found);
        rows.erase(found);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
        endMoveRows();
        ++at;
    }
}

template <typename Row, typename Key, typename KeyOf>
void ControllerListModel::removeRowsNotIn(std::vector<Row>& rows, const std::vector<Key>& keys,
                                          KeyOf keyOf) {
    const std::unordered_set<Key> wanted(keys.begin(), keys.end());
    const auto leaves = [&](std::size_t row) { return wanted.count(keyOf(rows[row])) == 0; };
    for (std::size_t end = rows.size(); end > 0;) {
        if (!leaves(end - 1)) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && leaves(begin - 1)) {
            --begin;
        }
        beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end) - 1);
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                   rows.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
        end = begin;
    }
}

} // namespace velkin
