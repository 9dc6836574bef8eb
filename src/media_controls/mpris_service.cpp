/*
 * Publishes the mix as a media player on a D-Bus connection and keeps clients informed of it.
 * Calls from the bus reach the controller through the adaptors; the controller's signals come back
 * through announceChanges(), which compares the present state with the last one noted and sends
 * only the differences. If publishing fails, busName_ stays empty and failure_ says why.
 */
#include "media_controls/mpris_service.h"

#include "media_controls/mpris_adaptors.h"
#include "platform/failure.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace velkin {

namespace {
const QString busNameBase = QStringLiteral("org.mpris.MediaPlayer2.velkin_mixer");
} // namespace

// The state noted here is the baseline for announceChanges(), so the first signal carries only
// what changed after construction.
MprisService::MprisService(OndrelController& controller, WindowActions window, QDBusConnection bus)
    : controller_(&controller), window_(std::move(window)), bus_(std::move(bus)),
      announced_(summarizeMix(controller)), announcedVolume_(controller.masterVolume()) {
    // Parented to this object, the adaptors are found and exported by registerObject(), so they
    // must exist before publish() runs.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    connect(&controller, &OndrelController::changed, this, &MprisService::announceChanges);
    connect(&controller, &OndrelController::pausedChanged, this, &MprisService::announceChanges);
    connect(&controller, &OndrelController::listeningChanged, this, &MprisService::announceChanges);
    publish();
}

MprisService::~MprisService() {
    if (!busName_.isEmpty()) {
        bus_.unregisterService(busName_);
    }
    bus_.unregisterObject(QString::fromLatin1(objectPath));
}

void MprisService::publish() {
    if (!bus_.isConnected()) {
        failure_ = bus_.lastError().message();
        if (failure_.isEmpty()) {
            failure_ = QStringLiteral("not connected to the session bus");
        }
        return;
    }
    // The object is registered before the name, so a client that sees the name appear already
    // finds the player behind it.
    if (!bus_.registerObject(QString::fromLatin1(objectPath), this,
                             QDBusConnection::ExportAdaptors)) {
        failure_ = QStringLiteral("the object path %1 is taken").arg(objectPath);
        return;
    }
    // A second copy of the program is a second player, as the media-player naming allows.
    const QString names[] = {
        busNameBase,
        busNameBase + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())};
    // The first name granted wins: with the plain name taken, process 4242 tries the one ending in
    // ".instance4242".
    for (const QString& name : names) {
        if (bus_.registerService(name)) {
            busName_ = name;
            return;
        }
    }
    failure_ = QStringLiteral("cannot take the bus name %1: %2")
                   .arg(busNameBase, bus_.lastError().message());
}

MixSummary MprisService::summary() const {
    // The QPointer turns null once the controller is destroyed; the mix then reads as stopped and
    // the commands do nothing.
    return controller_ ? summarizeMix(*controller_) : MixSummary{};
}

QVariantMap MprisService::metadata() const {
    const MixSummary mix = summary();
    if (mix.trackId.isEmpty()) {
        return {};
    }
    return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(mix.trackId))},
            {QStringLiteral("xesam:title"), mix.title}};
}

double MprisService::volume() const {
    return controller_ ? controller_->masterVolume() : 1.0;
}

void MprisService::setVolume(double volume) {
    if (controller_) {
        startReported("setting the master volume", controller_->setMasterVolume(volume));
    }
}

void MprisService::play() {
    if (controller_) {
        startReported("resuming the board", controller_->resumeAll());
    }
}

void MprisService::pause() {
    if (controller_) {
        startReported("pausing the board", controller_->pauseAll());
    }
}

void MprisService::playPause() {
    if (controller_) {
        startReported("pausing or resuming the board", controller_->togglePause());
    }
}

void MprisService::raise() {
    // Calling an empty std::function would throw, so an action that was not supplied is passed
    // over.
    if (window_.raise) {
        window_.raise();
    }
}

void MprisService::quit() {
    if (window_.quit) {
        window_.quit();
    }
}

// Several controller signals lead here, and one that alters nothing shown sends nothing. Pausing
// an audible mix sends PlaybackStatus alone; with no audible channel the status is Stopped before
// and after, so nothing is sent.
void MprisService::announceChanges() {
    const MixSummary now = summary();
    QVariantMap changed;
    if (now.status != announced_.status) {
        changed.insert(QStringLiteral("PlaybackStatus"), statusText(now.status));
    }
    if (now.title != announced_.title || now.trackId != announced_.trackId) {
        changed.insert(QStringLiteral("Metadata"), metadata());
    }
    announced_ = now;
    if (volume() != announcedVolume_) {
        announcedVolume_ = volume();
        changed.insert(QStringLiteral("Volume"), announcedVolume_);
    }
    if (changed.isEmpty() || busName_.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(objectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The empty list is the signal's third argument, the properties invalidated without a value;
    // here each change carries its new value.
    signal << QString::fromLatin1(playerInterface) << changed << QStringList();
    bus_.send(signal);
}

} // namespace velkin
