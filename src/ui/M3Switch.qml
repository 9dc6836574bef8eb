import QtQuick
import QtQuick.Templates as T
import Velkin

// A Material 3 switch: a 52 x 32 track whose thumb grows when the switch is on.
T.Switch {
    id: control

    implicitWidth: 52
    implicitHeight: 32
    padding: 0
    spacing: 0

    indicator: Rectangle {
        width: 52
        height: 32
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: control.checked ? Theme.primary : Theme.surfaceContainerHighest
        border.width: control.checked ? 0 : 2
        border.color: Theme.outline

        Rectangle {
            property real diameter: control.pressed ? 28 : (control.checked ? 24 : 16)
            width: diameter
            height: diameter
            radius: diameter / 2
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - 4 - diameter : 8 - (diameter - 16) / 2
            color: control.checked ? Theme.onPrimary : Theme.outline

            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on diameter { NumberAnimation { duration: 120 } }
        }
    }

    contentItem: Item {}
}
