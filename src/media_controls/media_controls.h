#pragma once

#include "controller/ondrel_controller.h"
#include "media_controls/mpris_service.h"
#include "media_controls/pause_keys.h"

#include <memory>

class QQuickWindow;

namespace velkin {

// The desktop's ways to pause and resume the whole mix: the media-player interface on the
// session bus, and the play/pause key and space bar in the window. Without a session bus the
// program runs as before, and says so once on standard error. What the desktop may ask of
// the program itself (to show its window, to end) is the program's to say.
class MediaControls {
  public:
    MediaControls(OndrelController& controller, QQuickWindow& window,
                  MprisService::WindowActions actions);
    ~MediaControls();
    MediaControls(const MediaControls&) = delete;
    MediaControls& operator=(const MediaControls&) = delete;

  private:
    PauseKeys keys_;
    std::unique_ptr<MprisService> mpris_;
};

} // namespace velkin
