#pragma once

class QWindow;

namespace velkin {

// Brings the program's window back to the user wherever it is: shown again when it was
// hidden (the mix playing on with the window closed), out of the minimised state, raised
// above other windows and given the keyboard. For the desktop's media controls and for a
// second start of the program, which hands over to the first.
void bringWindowBack(QWindow& window);

} // namespace velkin
