import QtQuick
import Velkin

// What a sound's row shows: its glyph, its label, and its file name below.
Item {
    id: content

    property string iconName
    property string iconStyle: "filled"
    property string label
    property string file
    property real fileOpacity: 0.35
    property bool monospaceFile: false

    Glyph {
        id: glyph
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        name: content.iconName
        glyphStyle: content.iconStyle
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
            text: content.label
            color: "white"
            font.family: Theme.textFont
            font.pixelSize: 16
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: content.file
            color: Qt.rgba(1, 1, 1, content.fileOpacity)
            font.family: content.monospaceFile ? "monospace" : Theme.textFont
            font.pixelSize: 11
            elide: Text.ElideRight
        }
    }
}
