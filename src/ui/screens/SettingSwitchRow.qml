import QtQuick
import QtQuick.Templates as T
import Velkin
import Velkin.Controls

// A switch row for a setting: its label, a line that says more, and a switch at the end. To
// a screen reader it is one check box named after the setting; Tab reaches it.
//
// It shows `on`, as the owner last announced it. Every way of flipping it (a tap, Space,
// Enter or Return, the press or toggle action of assistive technology) asks for the
// opposite through switchRequested, and the row goes back to showing `on` until the owner
// answers. (Built on the check delegate for the role Qt 6.4 announces; see SoundSwitchRow.)
T.CheckDelegate {
    id: row

    property string label
    property string description
    property bool on

    signal switchRequested(bool enabled)

    implicitWidth: 320
    implicitHeight: Math.max(56, texts.implicitHeight + 16)
    leftPadding: 16
    rightPadding: 16 + indicator.width + 16
    text: label
    focusPolicy: Qt.StrongFocus
    checked: on

    onCheckedChanged: {
        if (checked === on)
            return;
        const wanted = checked;
        checked = Qt.binding(() => row.on);
        switchRequested(wanted);
    }
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    Accessible.name: label
    Accessible.description: description
    Accessible.onPressAction: toggle()

    contentItem: Column {
        id: texts
        spacing: 2
        Text {
            width: parent.width
            text: row.label
            color: "white"
            font.family: Theme.textFont
            font.pixelSize: 16
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: row.description
            color: Qt.rgba(1, 1, 1, 0.6)
            font.family: Theme.textFont
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    indicator: M3SwitchTrack {
        objectName: "settingSwitch"
        x: row.width - width - 16
        y: (row.height - height) / 2
        checked: row.checked
        pressed: row.pressed
    }

    background: RowBackground {
        row: row
    }
}
