/*
 * Holds the controller through a guarded pointer and disposes it on destruction, unless it has
 * already been destroyed by then.
 */
#include "ui/models/controller_owner.h"

namespace velkin {

ControllerOwner::ControllerOwner(QObject* parent) : QObject(parent) {}

ControllerOwner::~ControllerOwner() {
    if (controller_) {
        controller_->dispose();
    }
}

void ControllerOwner::setController(OndrelController* controller) {
    if (controller_ == controller) {
        return;
    }
    controller_ = controller;
    emit controllerChanged();
}

} // namespace velkin
