import QtQuick
import Velkin
import QtQuick.Templates as T

// Material 3 standard icon button: a glyph in a 40 × 40 circular state layer inside a 48 ×
// 48 target, with a tooltip that is also its accessible name. Without a pressAction it is
// disabled and ignores presses.
T.AbstractButton {
    id: control

    property string iconName
    property string iconStyle: "filled"
    property real iconSize: 24
    property color iconColor: Theme.onSurfaceVariant
    property color disabledIconColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                              Theme.onSurface.b, 0.38)
    property string tooltip
    property var pressAction: null

    enabled: typeof pressAction === "function"
    implicitWidth: 48
    implicitHeight: 48
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    onClicked: pressAction()

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: if (enabled) pressAction()

    contentItem: Item {
        Glyph {
            objectName: "buttonGlyph"
            anchors.centerIn: parent
            name: control.iconName
            glyphStyle: control.iconStyle
            size: control.iconSize
            color: control.enabled ? control.iconColor : control.disabledIconColor
        }
    }

    background: Item {
        implicitWidth: 48
        implicitHeight: 48
        Rectangle {
            // State layer: hover 8 %, focus and press 10 %, in the glyph's colour.
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: control.iconColor
            opacity: !control.enabled ? 0
                     : control.pressed ? 0.10
                     : control.visualFocus ? 0.10
                     : control.hovered ? 0.08 : 0
            Behavior on opacity { NumberAnimation { duration: 100 } }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: 44
            radius: 22
            color: "transparent"
            border.width: 2
            border.color: Theme.primary
            visible: control.visualFocus
        }
    }

    M3ToolTip {
        text: control.tooltip
        visible: control.tooltip.length > 0 && (control.hovered || control.visualFocus)
    }
}
