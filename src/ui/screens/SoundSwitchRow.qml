import QtQuick
import QtQuick.Templates as T
import Velkin
import Velkin.Controls

// A switch row: glyph, label, file name in a monospace font, and a switch at the end that
// shows whether the sound is switched on. To a screen reader the row is one check box named
// after the sound.
//
// The row shows what the controller announces. Every way of flipping it (a tap anywhere on
// it, Space, Enter or Return on the focused row, the press or toggle action of assistive
// technology) asks for the opposite through switchRequested, and the row goes back to
// showing `soundEnabled` until the controller answers. Like a picker row it takes the focus
// only from its list's arrow keys.
//
// It is built on the check delegate rather than the switch delegate: Qt 6.4 announces a
// switch delegate as a plain list item whatever role is declared here, and a check delegate
// as the check box it is.
T.CheckDelegate {
    id: row

    property string iconName
    property string iconStyle: "filled"
    property string label
    property string file
    property bool soundEnabled

    signal switchRequested(bool enabled)

    implicitWidth: 320
    implicitHeight: 64
    leftPadding: Theme.spaceLarge
    rightPadding: Theme.spaceLarge + indicator.width + Theme.spaceLarge
    text: label
    focusPolicy: Qt.NoFocus
    focus: ListView.isCurrentItem
    checked: soundEnabled

    // A tap toggles `checked` and emits toggled(); the toggle action of assistive technology
    // flips `checked` alone. Reacting to the change covers both.
    onCheckedChanged: {
        if (checked === soundEnabled)
            return;
        const wanted = checked;
        checked = Qt.binding(() => row.soundEnabled);
        switchRequested(wanted);
    }
    Keys.onReturnPressed: toggle()
    Keys.onEnterPressed: toggle()

    Accessible.name: label
    Accessible.description: file
    Accessible.onPressAction: toggle()

    contentItem: SoundRowContent {
        iconName: row.iconName
        iconStyle: row.iconStyle
        label: row.label
        file: row.file
        fileColor: Theme.libraryFile
        monospaceFile: true
    }

    indicator: M3SwitchTrack {
        objectName: "soundSwitch"
        x: row.width - width - 16
        y: (row.height - height) / 2
        checked: row.checked
        pressed: row.pressed
    }

    background: RowBackground {
        row: row
    }
}
