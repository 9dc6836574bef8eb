import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A Material 3 filter chip: 32 high, outlined, or filled with a check mark while selected.
// Space, Enter, Return and the press action of assistive technology press it.
T.AbstractButton {
    id: chip

    property bool selected: false
    property string accessibleName: text

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 32
    leftPadding: selected ? 8 : 16
    rightPadding: 16
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.family: Theme.textFont
    font.pixelSize: 14
    font.weight: Font.Medium

    function activate() {
        if (enabled)
            clicked()
    }

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    contentItem: Row {
        spacing: 8
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.selected
            name: "check"
            size: 18
            color: Theme.onSecondaryContainer
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            font: chip.font
            color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
        }
    }

    background: Rectangle {
        radius: 8
        color: chip.selected ? Theme.secondaryContainer : "transparent"
        border.width: chip.selected ? 0 : 1
        border.color: Theme.outline

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurfaceVariant
            opacity: chip.pressed ? 0.12 : (chip.hovered || chip.visualFocus ? 0.08 : 0)
        }
        FocusRing {
            objectName: "focusRing"
            shapeRadius: 8
            visible: chip.visualFocus
        }
    }
}
