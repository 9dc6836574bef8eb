import QtQuick
import QtQuick.Layouts
import Velkin.Controls

// A Material 3 snackbar: a short message at the bottom with one action, gone after
// `timeout` or once the action is pressed. Assistive technology hears the message.
Rectangle {
    id: bar

    property string text
    property string actionText
    property int timeout: 5000
    readonly property bool shown: visible

    signal actionPressed()

    function show(message) {
        text = message
        visible = true
        hideTimer.restart()
    }

    function hide() {
        hideTimer.stop()
        visible = false
    }

    visible: false
    implicitHeight: Math.max(48, row.implicitHeight + 8)
    radius: 4
    color: Theme.inverseSurface

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        Text {
            objectName: "snackbarText"
            Layout.fillWidth: true
            text: bar.text
            color: Theme.inverseOnSurface
            font.family: Theme.textFont
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        M3TextButton {
            objectName: "snackbarAction"
            text: bar.actionText
            contentColor: Theme.inversePrimary
            onClicked: {
                bar.hide()
                bar.actionPressed()
            }
        }
    }

    Timer {
        id: hideTimer
        interval: bar.timeout
        onTriggered: bar.visible = false
    }
}
