import QtQuick
import QtQuick.Shapes
import Velkin.Controls

// A small perched songbird, drawn on a 24 × 24 grid like the icon font's glyphs and
// scaled to the item's size.
Item {
    id: root

    property color color: Theme.onDark

    readonly property real unit: Math.min(width, height) / 24

    Shape {
        anchors.fill: parent
        // Multisampling is how a Shape gets smooth edges in this Qt.
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            scale: Qt.size(root.unit, root.unit)
            strokeWidth: -1
            fillColor: root.color
            // Body, head and tail as one outline.
            startX: 3; startY: 9.5
            PathCubic { x: 9; y: 9; control1X: 5.5; control1Y: 8.2; control2X: 7.6; control2Y: 8.2 }
            PathCubic { x: 13.5; y: 5; control1X: 10.2; control1Y: 6.4; control2X: 11.4; control2Y: 5 }
            PathCubic { x: 18; y: 7; control1X: 15.6; control1Y: 5; control2X: 17.2; control2Y: 5.8 }
            PathLine { x: 21; y: 7.8 }
            PathLine { x: 18.4; y: 9 }
            PathCubic { x: 13; y: 17; control1X: 18.8; control1Y: 13; control2X: 16.6; control2Y: 16.4 }
            PathLine { x: 8; y: 17.5 }
            PathLine { x: 3.5; y: 20 }
            PathLine { x: 5.5; y: 15.5 }
            PathCubic { x: 3; y: 9.5; control1X: 4.6; control1Y: 13.6; control2X: 3.4; control2Y: 11.6 }
        }
        ShapePath {
            scale: Qt.size(root.unit, root.unit)
            // Legs down to the perch.
            strokeColor: root.color
            strokeWidth: 1.2 * root.unit
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: 11; startY: 17
            PathLine { x: 10.5; y: 20.5 }
            PathMove { x: 13.5; y: 16.8 }
            PathLine { x: 13.5; y: 20.5 }
            PathMove { x: 8; y: 20.8 }
            PathLine { x: 17; y: 20.8 }
        }
        ShapePath {
            scale: Qt.size(root.unit, root.unit)
            // The eye, cut out of the head.
            strokeWidth: -1
            fillColor: Theme.glyphCutout
            startX: 15.6; startY: 7.2
            PathAngleArc { centerX: 15; centerY: 7.2; radiusX: 0.75; radiusY: 0.75; startAngle: 0; sweepAngle: 360 }
        }
    }
}
