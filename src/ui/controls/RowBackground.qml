import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A list row's state layer, and its focus ring while it holds the keyboard focus (a row
// takes the focus only from its list's arrow keys).
Item {
    required property T.Control row

    Rectangle {
        anchors.fill: parent
        color: Theme.onDark
        opacity: row.pressed ? 0.10 : (row.hovered || row.activeFocus ? 0.05 : 0)
    }
    FocusRing {
        objectName: "focusRing"
        offset: -3
        shapeRadius: 12
        visible: row.activeFocus
    }
}
