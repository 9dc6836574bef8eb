import QtQuick
import Velkin
import Velkin.Controls

// What a sound's row shows: its glyph, its label, and its file name below.
Item {
    id: content

    property string iconName
    property string iconStyle: "filled"
    property string label
    property string file
    property color fileColor: Theme.pickerFile
    property bool monospaceFile: false

    Glyph {
        id: glyph
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        name: content.iconName
        glyphStyle: content.iconStyle
        size: 24
        color: Theme.onDark
    }
    Column {
        anchors.left: glyph.right
        anchors.leftMargin: Theme.spaceLarge
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: content.label
            color: Theme.onDark
            font.family: Theme.textFont
            font.pixelSize: Theme.bodyLarge
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: content.file
            color: content.fileColor
            font.family: content.monospaceFile ? "monospace" : Theme.textFont
            font.pixelSize: Theme.labelSmall
            elide: Text.ElideRight
        }
    }
}
