import QtQuick
import Velkin.Controls

// The look of a Material 3 switch: a 52 x 32 track whose thumb grows when it is on.
Rectangle {
    property bool checked
    property bool pressed

    width: 52
    height: 32
    radius: height / 2
    color: checked ? Theme.primary : Theme.surfaceContainerHighest
    border.width: checked ? 0 : 2
    border.color: Theme.outline

    Rectangle {
        property real diameter: parent.pressed ? 28 : (parent.checked ? 24 : 16)
        width: diameter
        height: diameter
        radius: diameter / 2
        anchors.verticalCenter: parent.verticalCenter
        x: parent.checked ? parent.width - 4 - diameter : 8 - (diameter - 16) / 2
        color: parent.checked ? Theme.onPrimary : Theme.outline

        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Behavior on diameter { NumberAnimation { duration: 120 } }
    }
}
