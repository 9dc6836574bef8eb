#pragma once

#include "ui/models/controller_list_model.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velkin {

// The saved mixes as the mixes page lists them: one row per mix, in the controller's order,
// with its name and the sounds it plays. Rows are kept per name, so a row that stays keeps
// its delegate (and the keyboard focus in it).
class MixListModel : public ControllerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Whether the board has a channel to save.
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool canUndoDelete READ canUndoDelete NOTIFY canUndoDeleteChanged)

  public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        // The sounds heard when it plays, each once: "Rain · Fire crackle".
        SoundsRole,
    };
    Q_ENUM(Role)

    explicit MixListModel(QObject* parent = nullptr);

    int count() const { return static_cast<int>(rows_.size()); }
    bool canSave() const { return canSave_; }
    bool canUndoDelete() const { return canUndoDelete_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QString nameAt(int row) const;
    Q_INVOKABLE QString proposedName() const;
    // Whether a mix has this name once it is trimmed.
    Q_INVOKABLE bool exists(const QString& name) const;
    // Each starts the controller's operation and returns at once.
    Q_INVOKABLE void save(const QString& name);
    Q_INVOKABLE void rename(const QString& name, const QString& newName);
    Q_INVOKABLE void remove(const QString& name);
    Q_INVOKABLE void undoRemove();
    Q_INVOKABLE void load(const QString& name);

    // The sounds of a mix as a row shows them.
    static QString soundsText(const SavedMix& mix);

  signals:
    void countChanged();
    void canSaveChanged();
    void canUndoDeleteChanged();

  protected:
    void refresh() override;

  private:
    struct Row {
        QString name;
        QString sounds;
    };

    void followMixes();

    std::vector<Row> rows_;
    bool canSave_ = false;
    bool canUndoDelete_ = false;
    QMetaObject::Connection mixesListener_;
};

} // namespace velkin
