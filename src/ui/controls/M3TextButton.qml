import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A Material 3 text button: a label in the primary colour, no container. Space, Enter and
// Return press it; so does the press action of assistive technology, while it is enabled.
T.Button {
    id: button

    property color contentColor: Theme.primary
    property string accessibleName: text

    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    focusPolicy: Qt.StrongFocus
    font.family: Theme.textFont
    font.pixelSize: 14
    font.weight: Font.Medium

    function activate() {
        if (enabled)
            clicked()
    }

    Accessible.name: accessibleName
    Accessible.onPressAction: activate()
    // The templates' buttons take Space only.
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? button.contentColor
                              : Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: button.contentColor
            opacity: !button.enabled ? 0 : button.pressed ? 0.12
                     : (button.hovered || button.visualFocus ? 0.08 : 0)
        }
        FocusRing {
            objectName: "focusRing"
            shapeRadius: button.height / 2
            visible: button.visualFocus
        }
    }
}
