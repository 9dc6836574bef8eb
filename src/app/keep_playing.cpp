#include "app/keep_playing.h"

#include <QEvent>
#include <QWindow>

namespace velkin {

KeepPlayingOnClose::KeepPlayingOnClose(QWindow& window, std::function<bool()> keepPlaying,
                                       std::function<bool()> ending)
    : window_(&window), keepPlaying_(std::move(keepPlaying)), ending_(std::move(ending)) {
    window.installEventFilter(this);
}

// An ignored close is no close: the window stays, hidden, and the program does not hear
// that its last window went.
bool KeepPlayingOnClose::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close || ending_() || !keepPlaying_()) {
        return QObject::eventFilter(watched, event);
    }
    event->ignore();
    window_->hide();
    return true;
}

} // namespace velkin
