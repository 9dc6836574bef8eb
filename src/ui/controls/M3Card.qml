import QtQuick
import Velkin.Controls

// Material 3 card without elevation: a flat rounded surface.
Rectangle {
    radius: 12
    color: Theme.surfaceContainerHighest
    border.width: 0
}
