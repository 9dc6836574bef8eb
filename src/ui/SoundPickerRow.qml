import QtQuick
import QtQuick.Templates as T
import Velkin

// A tappable two-line row: the sound's glyph, its label, and its file name below.
T.ItemDelegate {
    id: row

    property string iconName
    property string iconStyle: "filled"
    property string label
    property string file
    property real fileOpacity: 0.35
    property bool monospaceFile: false

    implicitWidth: 320
    implicitHeight: 64
    leftPadding: 16
    rightPadding: 16
    text: label

    Accessible.name: label
    Accessible.role: Accessible.ListItem
    // Rows expose no action of their own to assistive technology.
    Accessible.onPressAction: clicked()

    contentItem: Item {
        Glyph {
            id: glyph
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: row.iconName
            glyphStyle: row.iconStyle
            size: 24
            color: "white"
        }
        Column {
            anchors.left: glyph.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: row.label
                color: "white"
                font.family: Theme.textFont
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: row.file
                color: Qt.rgba(1, 1, 1, row.fileOpacity)
                font.family: row.monospaceFile ? "monospace" : Theme.textFont
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        color: "white"
        opacity: row.pressed ? 0.10 : (row.hovered || row.visualFocus ? 0.05 : 0)
    }
}
