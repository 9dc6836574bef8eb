#pragma once

namespace velkin {

// Qt 6.4 tells assistive technology two things wrong about Qt Quick items: a disabled item
// is announced as enabled (and pressable), and a control is announced in its type's own role
// whatever `Accessible.role` its QML gives it (a switch row stays a "list item"). This
// installs, once, an accessibility factory whose interfaces for Qt Quick items report the
// disabled state and the role the item's Accessible properties hold. Call it after the
// application object exists and before the first window is shown.
void installAccessibleItemFixes();

} // namespace velkin
