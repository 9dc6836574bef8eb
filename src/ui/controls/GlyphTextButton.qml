import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A Material 3 text button with a glyph before its label.
T.Button {
    id: button

    property string glyphName
    property int glyphSize: 18
    property color contentColor: Theme.primary

    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: 40
    leftPadding: Theme.spaceMedium
    rightPadding: Theme.spaceLarge
    font.family: Theme.textFont
    font.pixelSize: Theme.labelLarge
    font.weight: Font.Medium

    Accessible.name: text
    Accessible.onPressAction: clicked()
    // The templates' buttons take Space only.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spaceSmall

            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                name: button.glyphName
                size: button.glyphSize
                color: button.contentColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.contentColor
            }
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: button.contentColor
            opacity: button.pressed ? 0.12 : (button.hovered || button.visualFocus ? 0.08 : 0)
        }
        FocusRing {
            objectName: "focusRing"
            shapeRadius: button.height / 2
            visible: button.visualFocus
        }
    }
}
