/*
 * Passes D-Bus property reads and calls on to the MprisService that owns the adaptors, which keep
 * no state but a pointer to it. Status, metadata and volume are fetched at each read, so a client
 * gets the present values, not those last announced.
 */
#include "media_controls/mpris_adaptors.h"

#include "media_controls/mpris_service.h"

namespace velkin {

// The service is also the QObject parent, so it deletes the adaptor and service_ stays valid until
// then.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisRootAdaptor::identity() const {
    return QStringLiteral("Velkin Mixer");
}

QString MprisRootAdaptor::desktopEntry() const {
    return QStringLiteral("velkin-mixer");
}

void MprisRootAdaptor::Raise() {
    service_->raise();
}

void MprisRootAdaptor::Quit() {
    service_->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return statusText(service_->summary().status);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service_->metadata();
}

double MprisPlayerAdaptor::volume() const {
    return service_->volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    service_->setVolume(volume);
}

void MprisPlayerAdaptor::Play() {
    service_->play();
}

void MprisPlayerAdaptor::Pause() {
    service_->pause();
}

void MprisPlayerAdaptor::PlayPause() {
    service_->playPause();
}

void MprisPlayerAdaptor::Stop() {
    service_->pause();
}

} // namespace velkin
