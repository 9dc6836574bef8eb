#pragma once

#include "controller/ondrel_controller.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace velkin {

// Makes the controller known to QML by name, so screens can declare
// `required property OndrelController controller`. Only C++ creates it.
struct OndrelControllerForeign {
    Q_GADGET
    QML_FOREIGN(velkin::OndrelController)
    QML_NAMED_ELEMENT(OndrelController)
    QML_UNCREATABLE("The program creates the one controller")
};

} // namespace velkin
