#include "media_controls/pause_keys.h"

#include "platform/failure.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace velkin {

namespace {

enum class KeyAction { None, Toggle, Pause };

// The media keys mean nothing to any control, so they act wherever the focus is, even in an
// open sheet; they are taken before the window hands them to a control.
KeyAction mediaKeyAction(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_MediaPlay: // what most keyboards' play/pause key sends
    case Qt::Key_MediaTogglePlayPause:
        return KeyAction::Toggle;
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop:
        return KeyAction::Pause;
    default:
        return KeyAction::None;
    }
}

// The space bar acts only once no control took it.
KeyAction spaceAction(const QKeyEvent& key) {
    const bool plainSpace = key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier;
    return plainSpace ? KeyAction::Toggle : KeyAction::None;
}

} // namespace

PauseKeys::PauseKeys(OndrelController& controller, QQuickWindow& window)
    : controller_(&controller), window_(&window), rootItem_(window.contentItem()) {
    window.installEventFilter(this);
    // QQuickWindow's own content item is the root of every item, popups included: a key
    // reaches it only when the focused control and its parents let it pass.
    rootItem_->installEventFilter(this);
}

bool PauseKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !controller_) {
        return QObject::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Holding a key down must not flicker the mix.
    KeyAction action = KeyAction::None;
    if (!key.isAutoRepeat() && watched == window_) {
        action = mediaKeyAction(key);
    } else if (!key.isAutoRepeat() && watched == rootItem_) {
        action = spaceAction(key);
    }
    switch (action) {
    case KeyAction::None:
        return QObject::eventFilter(watched, event);
    case KeyAction::Toggle:
        startReported("pausing or resuming the board", controller_->togglePause());
        break;
    case KeyAction::Pause:
        startReported("pausing the board", controller_->pauseAll());
        break;
    }
    event->accept();
    return true;
}

} // namespace velkin
