#include "ui/models/listening_model.h"

#include "platform/failure.h"

namespace velkin {

ListeningModel::ListeningModel(QObject* parent) : QObject(parent) {}

void ListeningModel::setController(OndrelController* controller) {
    if (controller_ == controller) {
        return;
    }
    disconnect(listener_);
    controller_ = controller;
    if (controller_) {
        listener_ = connect(controller_, &OndrelController::listeningChanged, this,
                            &ListeningModel::changed);
    }
    emit controllerChanged();
    emit changed();
}

void ListeningModel::setMasterVolume(double volume) {
    if (controller_) {
        startReported("setting the master volume", controller_->setMasterVolume(volume));
    }
}

void ListeningModel::setKeepPlaying(bool keep) {
    if (controller_) {
        startReported("setting keep-playing", controller_->setKeepPlaying(keep));
    }
}

void ListeningModel::setVarySounds(bool vary) {
    if (controller_) {
        startReported("setting the sounds' variation", controller_->setVarySounds(vary));
    }
}

} // namespace velkin
