#pragma once

#include "catalog/sound_catalog.h"
#include "ui/models/controller_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velkin {

// A list of catalog sounds for a view, recomputed from the controller at every change
// notification and every query edit. Rows follow by sound, so a delegate (and a switch under
// the pointer) survives a rebuild that keeps its sound.
class PresetListModel : public ControllerListModel {
    Q_OBJECT
    QML_ANONYMOUS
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

    QString query() const;
    void setQuery(const QString& query);
    int count() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The sound id of a row, for tests and for views that only know the index.
    Q_INVOKABLE QString soundIdAt(int row) const;

  signals:
    void queryChanged();
    void countChanged();

  protected:
    // The sounds to show for the current query, in catalog order.
    virtual std::vector<const SoundPreset*> selectPresets(const OndrelController& controller,
                                                          const QString& query) const = 0;
    void refresh() override;

  private:
    std::vector<const SoundPreset*> rows_;
    QString query_;
};

} // namespace velkin
