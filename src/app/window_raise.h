#pragma once

class QWindow;

namespace velkin {

// Brings the window to the person who started the program again: shown if it was hidden or
// minimised, on top, and given the focus where the desktop allows it.
void raiseWindow(QWindow& window);

} // namespace velkin
