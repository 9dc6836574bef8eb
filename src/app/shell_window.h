#pragma once

#include <QList>

class QObject;
class QQuickWindow;

namespace velkin {

// The shell's window among what loading the shell gave: its first root object, if that is a
// window; null when loading gave nothing, or something that is not a window.
QQuickWindow* shellWindow(const QList<QObject*>& rootObjects);

} // namespace velkin
