/*
 * Sets up the window keys and the bus player side by side, keeping the player only if it could
 * publish itself.
 */
#include "media_controls/media_controls.h"

#include "platform/failure.h"

#include <QQuickWindow>
#include <utility>

namespace velkin {

MediaControls::MediaControls(OndrelController& controller, QQuickWindow& window,
                             MprisService::WindowActions actions)
    : keys_(controller, window),
      mpris_(std::make_unique<MprisService>(controller, std::move(actions),
                                            QDBusConnection::sessionBus())) {
    if (!mpris_->failure().isEmpty()) {
        reportUnhandledFailure(
            "offering the media controls on the session bus",
            std::make_exception_ptr(PlatformError(mpris_->failure().toStdString())));
        // Destroying the service also takes back an object registered before the bus name was
        // refused; keys_ does not depend on it.
        mpris_.reset();
    }
}

MediaControls::~MediaControls() = default;

} // namespace velkin
