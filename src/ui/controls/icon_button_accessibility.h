#pragma once

namespace velkin {

// Qt 6.4 tells assistive technology that a disabled Qt Quick control is enabled (and a
// disabled button pressable): its interface for items never reads `enabled`, and QML cannot
// set the disabled state. The only one of our controls that is ever disabled is the icon
// button (M3IconButton), so this installs, once, an accessibility factory that gives our icon
// buttons an interface of their own that tells it. Call it after the application object exists
// and before the first window is shown.
void installIconButtonAccessibility();

} // namespace velkin
