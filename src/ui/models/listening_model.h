#pragma once

#include "ui/models/controller_follower.h"

#include <QtQml/qqmlregistration.h>

namespace velkin {

// How the whole board is heard, for the mixes page: the master volume, keep-playing and the
// loops' variation, each as the controller last announced it.
class ListeningModel : public ControllerFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double masterVolume READ masterVolume NOTIFY changed)
    Q_PROPERTY(bool keepsPlaying READ keepsPlaying NOTIFY changed)
    Q_PROPERTY(bool variesSounds READ variesSounds NOTIFY changed)

  public:
    explicit ListeningModel(QObject* parent = nullptr);

    double masterVolume() const { return controller() ? controller()->masterVolume() : 1.0; }
    bool keepsPlaying() const { return controller() && controller()->keepsPlaying(); }
    bool variesSounds() const { return !controller() || controller()->variesSounds(); }

    // Each starts the controller's operation and returns at once.
    Q_INVOKABLE void setMasterVolume(double volume);
    Q_INVOKABLE void setKeepPlaying(bool keep);
    Q_INVOKABLE void setVarySounds(bool vary);

  signals:
    void changed();

  protected:
    QMetaObject::Connection listen(OndrelController& controller) override;
    void refresh() override { emit changed(); }
};

} // namespace velkin
