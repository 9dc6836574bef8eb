/*
 * Picks the shell's window from the loaded root objects, or null.
 */
#include "app/shell_window.h"

#include <QQuickWindow>

namespace velkin {

QQuickWindow* shellWindow(const QList<QObject*>& rootObjects) {
    return rootObjects.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(rootObjects.constFirst());
}

} // namespace velkin
