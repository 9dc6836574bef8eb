#pragma once

#include "ui/models/controller_list_model.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace velkin {

// What the board screen shows, as of the controller's last change notification: one row
// per channel in board order, plus the theme and the ready flag.
//
// Rows are kept per channel record, so a strip (and a slider in the middle of a drag) keeps
// its identity while the board changes under it. A slider drag notifies at every step, so
// each property announces itself only when it changed, and a row only the roles that did.
class BoardModel : public ControllerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString themeName READ themeName NOTIFY themeChanged)
    Q_PROPERTY(QUrl themeImage READ themeImage NOTIFY themeChanged)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY channelCountChanged)

  public:
    enum Role {
        ChannelIdRole = Qt::UserRole + 1,
        SoundIdRole,
        LabelRole,
        IconNameRole,
        IconStyleRole,
        VolumeRole,
        // What a screen reader calls the channel: its sound's label, with the channel's place
        // on the board when another channel has the same label.
        ChannelNameRole,
    };
    Q_ENUM(Role)

    explicit BoardModel(QObject* parent = nullptr);

    bool ready() const { return ready_; }
    QString themeName() const;
    QUrl themeImage() const;
    int channelCount() const { return static_cast<int>(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each starts the controller operation and returns at once; failures go to the
    // program's one handler for unhandled failures.
    Q_INVOKABLE void setChannelVolume(const QString& channelId, double volume);
    Q_INVOKABLE void removeChannel(const QString& channelId);
    Q_INVOKABLE void cycleTheme();

  signals:
    // Each once the rows are up to date.
    void readyChanged();
    void themeChanged();
    void channelCountChanged();

  protected:
    void refresh() override;

  private:
    struct Row {
        std::shared_ptr<Channel> record;
        QString id;
        QString soundId;
        double volume = 0.0;
        QString label;
        QString name;
    };

    void announceChangedRows();
    // Copies the record's current fields into the row; gives the roles that changed.
    static QList<int> takeSnapshot(Row& row);
    // Names every row afresh, adding ChannelNameRole to the changes of the renamed ones.
    void nameRows(std::vector<QList<int>>& changes);

    std::vector<Row> rows_;
    bool ready_ = false;
    qint64 themeIndex_ = 0;
};

} // namespace velkin
