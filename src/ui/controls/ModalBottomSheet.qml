import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A modal Material 3 bottom sheet with a drag handle, as tall as its content asks. It is
// dismissed by a press on the dimmed window outside it, by dragging it down, or by Escape.
T.Drawer {
    id: sheet

    property color sheetColor: Theme.sheetBackground
    // The sheet's own body below the drag handle.
    default property alias body: bodyHolder.data
    readonly property real handleAreaHeight: 48
    readonly property real windowHeight: parent ? parent.height : 0

    edge: Qt.BottomEdge
    modal: true
    dim: true
    interactive: true
    // Opened by code only, never by a swipe from the window's edge.
    dragMargin: 0
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    // Material 3 bottom sheets stop growing wider than 640.
    width: parent ? Math.min(parent.width, 640) : 0
    x: parent ? (parent.width - width) / 2 : 0
    padding: 0
    topPadding: handleAreaHeight
    // No cap: the body decides the height.
    height: topPadding + bottomPadding + implicitContentHeight

    enter: Transition {
        NumberAnimation { property: "position"; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "position"; to: 0; duration: 200; easing.type: Easing.InCubic }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: sheet.sheetColor
        }
        // Only the top corners are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.height / 2
            color: sheet.sheetColor
        }
        Rectangle {
            objectName: "dragHandle"
            width: 32
            height: 4
            radius: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: 22
            color: Theme.onSurfaceVariant
            opacity: 0.4
        }
    }

    T.Overlay.modal: Rectangle {
        color: Theme.sheetScrim
    }

    contentItem: Item {
        id: bodyHolder
        implicitHeight: childrenRect.height
    }
}
