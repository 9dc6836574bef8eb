#pragma once

#include "controller/ondrel_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velkin {

// What a screen shows of one part of the controller: given another controller (or none), it
// listens to that one only, and everything it shows may have changed.
class ControllerFollower : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(velkin::OndrelController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)

  public:
    explicit ControllerFollower(QObject* parent = nullptr);

    OndrelController* controller() const { return controller_; }
    void setController(OndrelController* controller);

  signals:
    void controllerChanged();

  protected:
    // Connects to the notifications of `controller` that this follows.
    virtual QMetaObject::Connection listen(OndrelController& controller) = 0;
    // After a change of controller: reads everything again.
    virtual void refresh() = 0;

  private:
    QPointer<OndrelController> controller_;
    QMetaObject::Connection listener_;
};

} // namespace velkin
