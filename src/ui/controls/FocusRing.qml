import QtQuick
import Velkin.Controls

// The Material 3 focus indicator: a ring 3 wide in the secondary colour, `offset` outside
// the shape it marks (a negative offset draws it inside), shown while the control has focus
// from the keyboard. Fills its parent, which should be the shape.
Rectangle {
    property real offset: 2
    property real shapeRadius: 0

    anchors.fill: parent
    anchors.margins: -offset
    radius: Math.max(0, shapeRadius + offset)
    color: "transparent"
    border.width: 3
    border.color: Theme.secondary
    Accessible.ignored: true
}
