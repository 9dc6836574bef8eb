#pragma once

#include "controller/ondrel_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velkin {

// How the whole board is heard, for the mixes page: the master volume, keep-playing and the
// loops' variation, each as the controller last announced it.
class ListeningModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkin::OndrelController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(double masterVolume READ masterVolume NOTIFY changed)
    Q_PROPERTY(bool keepsPlaying READ keepsPlaying NOTIFY changed)
    Q_PROPERTY(bool variesSounds READ variesSounds NOTIFY changed)

  public:
    explicit ListeningModel(QObject* parent = nullptr);

    OndrelController* controller() const { return controller_; }
    void setController(OndrelController* controller);

    double masterVolume() const { return controller_ ? controller_->masterVolume() : 1.0; }
    bool keepsPlaying() const { return controller_ && controller_->keepsPlaying(); }
    bool variesSounds() const { return !controller_ || controller_->variesSounds(); }

    // Each starts the controller's operation and returns at once.
    Q_INVOKABLE void setMasterVolume(double volume);
    Q_INVOKABLE void setKeepPlaying(bool keep);
    Q_INVOKABLE void setVarySounds(bool vary);

  signals:
    void controllerChanged();
    void changed();

  private:
    QPointer<OndrelController> controller_;
    QMetaObject::Connection listener_;
};

} // namespace velkin
