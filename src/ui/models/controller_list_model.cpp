/*
 * Ties refresh to the controller's change signal, dropping the old connection first, and updates
 * the rows before announcing a new controller, so handlers find them current.
 */
#include "ui/models/controller_list_model.h"

namespace velkin {

ControllerListModel::ControllerListModel(QObject* parent) : QAbstractListModel(parent) {}

void ControllerListModel::setController(OndrelController* controller) {
    if (controller_ == controller) {
        return;
    }
    QObject::disconnect(listener_);
    controller_ = controller;
    if (controller_) {
        listener_ =
            connect(controller_, &OndrelController::changed, this, &ControllerListModel::refresh);
    }
    refresh();
    emit controllerChanged();
}

} // namespace velkin
