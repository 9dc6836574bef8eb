import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A Material 3 basic dialog over the dimmed window: a headline, the content, and the
// buttons at its end (`buttons`). Escape closes it without an answer.
T.Dialog {
    id: dialog

    default property alias body: bodyHolder.data
    property alias buttons: buttonRow.data

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    width: parent ? Math.min(parent.width - 48, 400) : 312
    implicitHeight: contentHeight + topPadding + bottomPadding
                    + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                    + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(24, (parent.height - height) / 3) : 0
    padding: 24
    topPadding: 16
    bottomPadding: 16

    header: Text {
        objectName: "dialogTitle"
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: dialog.title
        color: Theme.onSurface
        font.family: Theme.textFont
        font.pixelSize: 24
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    contentItem: Item {
        id: bodyHolder
        implicitHeight: childrenRect.height
    }

    footer: Item {
        implicitHeight: buttonRow.implicitHeight + 24
        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            spacing: 8
        }
    }

    background: Rectangle {
        radius: 28
        color: Theme.surfaceContainerHigh
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.32)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }
}
