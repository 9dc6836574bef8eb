#pragma once

#include "controller/ondrel_controller.h"

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

namespace velkin {

// The keys in the window that pause and resume the whole mix. The keyboard's play/pause key
// toggles (its pause and stop keys only pause) wherever the focus is. The space bar toggles
// only when no control takes it: a focused button or switch still presses with it, a text
// field still types a space, an open sheet keeps it; on the board with nothing focused, or
// with a slider focused, it pauses and resumes.
class PauseKeys : public QObject {
    Q_OBJECT

  public:
    PauseKeys(OndrelController& controller, QQuickWindow& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<OndrelController> controller_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> rootItem_;
};

} // namespace velkin
