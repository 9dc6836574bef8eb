import QtQuick
import Velkin.Controls

// A Material Icons glyph drawn by its ligature name in the filled or outlined icon font, or
// our own vector drawing for the names the fonts should not supply ("bird").
Item {
    id: root

    property string name
    property string glyphStyle: "filled" // "filled" | "outlined" | "vector"
    property real size: 24
    property color color: Theme.onDark

    implicitWidth: size
    implicitHeight: size
    // A picture, not text: its name would only confuse a screen reader.
    Accessible.ignored: true

    Text {
        id: fontGlyph
        objectName: "fontGlyph"
        visible: root.glyphStyle !== "vector"
        anchors.centerIn: parent
        text: root.name
        color: root.color
        font.family: root.glyphStyle === "outlined" ? Theme.iconOutlinedFont : Theme.iconFont
        font.pixelSize: root.size
        font.letterSpacing: 0 // any spacing turns ligatures off
        Accessible.ignored: true
    }

    Loader {
        anchors.fill: parent
        active: root.glyphStyle === "vector"
        sourceComponent: BirdGlyph {
            color: root.color
        }
    }
}
