#pragma once

#include "controller/ondrel_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velkin {

// Lives inside the shell and ends the controller's life with it: when the shell is torn
// down this object goes too and disposes the controller, exactly once.
class ControllerOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velkin::OndrelController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)

  public:
    explicit ControllerOwner(QObject* parent = nullptr);
    ~ControllerOwner() override;

    OndrelController* controller() const { return controller_; }
    void setController(OndrelController* controller);

  signals:
    void controllerChanged();

  private:
    QPointer<OndrelController> controller_;
};

} // namespace velkin
