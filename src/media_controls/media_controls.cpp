#include "media_controls.h"

#include "failure.h"

#include <QPointer>
#include <QQuickWindow>

namespace velkin {

namespace {

MprisService::WindowActions actionsOn(QQuickWindow& window) {
    QPointer<QQuickWindow> target(&window);
    auto raise = [target] {
        if (!target)
            return;
        target->setWindowStates(target->windowStates() & ~Qt::WindowMinimized);
        target->show();
        target->raise();
        target->requestActivate();
    };
    // The same way out as the window's close button, so there is only one.
    auto quit = [target] {
        if (target)
            target->close();
    };
    return {raise, quit};
}

} // namespace

MediaControls::MediaControls(OndrelController& controller, QQuickWindow& window)
    : keys_(controller, window),
      mpris_(std::make_unique<MprisService>(controller, actionsOn(window),
                                            QDBusConnection::sessionBus())) {
    if (!mpris_->failure().isEmpty()) {
        reportUnhandledFailure(
            "offering the media controls on the session bus",
            std::make_exception_ptr(PlatformError(mpris_->failure().toStdString())));
        mpris_.reset();
    }
}

MediaControls::~MediaControls() = default;

} // namespace velkin
