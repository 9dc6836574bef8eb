/*
 * Clears the minimised flag alone, so other states such as maximised stay requested.
 */
#include "app/window_return.h"

#include <QWindow>

namespace velkin {

void bringWindowBack(QWindow& window) {
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
}

} // namespace velkin
