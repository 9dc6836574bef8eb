/*
 * Returns a window to view, clearing only its minimised flag among the states.
 */
#include "window_raise.h"

#include <QWindow>

namespace velkin {

void raiseWindow(QWindow& window) {
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace velkin
