/*
 * Moves the single subscription from the old controller to the new one, then announces the switch
 * before refresh reads everything again.
 */
#include "ui/models/controller_follower.h"

namespace velkin {

ControllerFollower::ControllerFollower(QObject* parent) : QObject(parent) {}

void ControllerFollower::setController(OndrelController* controller) {
    if (controller_ == controller) {
        return;
    }
    disconnect(listener_);
    controller_ = controller;
    if (controller_) {
        listener_ = listen(*controller_);
    }
    emit controllerChanged();
    refresh();
}

} // namespace velkin
