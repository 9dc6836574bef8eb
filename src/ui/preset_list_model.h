#pragma once

#include "ondrel_controller.h"
#include "sound_catalog.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velkin {

// A list of catalog sounds for a view, recomputed from the controller at every change
// notification and every query edit. Rows are inserted and removed by sound, not reset,
// so a delegate (and a switch under the pointer) survives a rebuild that keeps its sound.
class PresetListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(velkin::OndrelController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    // Exactly as typed; trimming and case folding belong to the filter.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role {
        SoundIdRole = Qt::UserRole + 1,
        LabelRole,
        FileRole,
        IconNameRole,
        IconStyleRole,
        EnabledRole,
    };

    explicit PresetListModel(QObject* parent = nullptr);

    OndrelController* controller() const;
    void setController(OndrelController* controller);
    QString query() const;
    void setQuery(const QString& query);
    int count() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The sound id of a row, for tests and for views that only know the index.
    Q_INVOKABLE QString soundIdAt(int row) const;

  signals:
    void controllerChanged();
    void queryChanged();
    void countChanged();

  protected:
    // The sounds to show for the current query, in catalog order.
    virtual std::vector<const SoundPreset*> selectPresets(const OndrelController& controller,
                                                          const QString& query) const;
    void refresh();

  private:
    using Rows = std::vector<const SoundPreset*>;

    void applyRows(const Rows& next);
    void removeRun(Rows::iterator from, Rows::iterator to);
    void insertRun(std::size_t at, Rows::const_iterator from, Rows::const_iterator to);

    QPointer<OndrelController> _controller;
    QMetaObject::Connection _changedConnection;
    QString _query;
    Rows _rows;
};

} // namespace velkin
