/*
 * Hands the three listening settings on to the controller and turns its listeningChanged into this
 * model's changed signal. Nothing is stored here: a setter only starts the controller's operation,
 * and a view sees the new value when changed makes it read the getter again.
 */
#include "ui/models/listening_model.h"

#include "platform/failure.h"

namespace velkin {

ListeningModel::ListeningModel(QObject* parent) : ControllerFollower(parent) {}

QMetaObject::Connection ListeningModel::listen(OndrelController& controller) {
    return connect(&controller, &OndrelController::listeningChanged, this,
                   &ListeningModel::changed);
}

void ListeningModel::setMasterVolume(double volume) {
    if (controller()) {
        startReported("setting the master volume", controller()->setMasterVolume(volume));
    }
}

void ListeningModel::setKeepPlaying(bool keep) {
    if (controller()) {
        startReported("setting keep-playing", controller()->setKeepPlaying(keep));
    }
}

void ListeningModel::setVarySounds(bool vary) {
    if (controller()) {
        startReported("setting the sounds' variation", controller()->setVarySounds(vary));
    }
}

} // namespace velkin
