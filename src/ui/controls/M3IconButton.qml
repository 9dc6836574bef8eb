import QtQuick
import Velkin.Controls
import QtQuick.Templates as T

// Material 3 standard icon button: a glyph in a 40 × 40 circular state layer inside a 48 ×
// 48 target, with a tooltip. Its accessible name is the tooltip unless `accessibleName` says
// more (which of several alike buttons it is, what it acts on). Without a pressAction it is
// disabled and ignores presses. Space, Enter and Return press it from the keyboard.
//
// Assistive technology reads it through its own interface (icon_button_accessibility.cpp),
// which tells when it is disabled and reads `accessibleName`, `accessibleDescription` and
// `activate()`. The Accessible properties below expose it and announce its name's changes.
T.AbstractButton {
    id: control

    property string iconName
    property string iconStyle: "filled"
    property real iconSize: 24
    property color iconColor: Theme.onSurfaceVariant
    property color disabledIconColor: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g,
                                              Theme.onSurface.b, 0.38)
    property string tooltip
    property string accessibleName: tooltip
    readonly property string accessibleDescription: accessibleName === tooltip ? "" : tooltip
    property var pressAction: null

    function activate() {
        if (enabled)
            pressAction()
    }

    enabled: typeof pressAction === "function"
    implicitWidth: 48
    implicitHeight: 48
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    onClicked: pressAction()
    // The templates' buttons take Space only.
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription
    Accessible.onPressAction: activate()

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
        Item {
            anchors.centerIn: parent
            width: 40
            height: 40
            FocusRing {
                objectName: "focusRing"
                shapeRadius: 20
                visible: control.visualFocus
            }
        }
    }

    M3ToolTip {
        text: control.tooltip
        visible: control.tooltip.length > 0 && (control.hovered || control.visualFocus)
    }
}
