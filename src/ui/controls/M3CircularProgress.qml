import QtQuick
import Velkin.Controls
import QtQuick.Shapes

// Material 3 indeterminate circular progress indicator: an arc that grows and shrinks while
// the whole ring turns.
Item {
    id: root

    property color color: Theme.primary
    property real strokeWidth: 4

    implicitWidth: 48
    implicitHeight: 48
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Loading"

    Item {
        id: spinner
        anchors.fill: parent

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1568
            loops: Animation.Infinite
            running: root.visible
        }

        // Each cycle leaves the arc 250° further on; this turn carries that over so the
        // arc never jumps back.
        Item {
            id: offset
            anchors.fill: parent

            Shape {
                anchors.fill: parent
                layer.enabled: true
                layer.samples: 4

                ShapePath {
                    strokeColor: root.color
                    strokeWidth: root.strokeWidth
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        id: arc
                        centerX: root.width / 2
                        centerY: root.height / 2
                        radiusX: (Math.min(root.width, root.height) - root.strokeWidth) / 2
                        radiusY: radiusX
                        startAngle: -90
                        sweepAngle: 20
                    }
                }
            }
        }
    }

    SequentialAnimation {
        running: root.visible
        loops: Animation.Infinite
        NumberAnimation {
            target: arc; property: "sweepAngle"; from: 20; to: 270
            duration: 666; easing.type: Easing.InOutCubic
        }
        ParallelAnimation {
            NumberAnimation {
                target: arc; property: "sweepAngle"; from: 270; to: 20
                duration: 666; easing.type: Easing.InOutCubic
            }
            NumberAnimation {
                target: arc; property: "startAngle"; from: -90; to: 160
                duration: 666; easing.type: Easing.InOutCubic
            }
        }
        ScriptAction {
            script: {
                offset.rotation = (offset.rotation + 250) % 360
                arc.startAngle = -90
            }
        }
    }
}
