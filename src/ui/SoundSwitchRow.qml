import QtQuick
import QtQuick.Templates as T
import Velkin

// A switch row: glyph, label, file name in a monospace font, and a switch at the end that
// shows whether the sound is switched on. Every way of flipping it (a tap on the row, a
// click on the switch, the switch's toggle action from assistive technology) asks for the
// opposite of the shown state through switchRequested; the switch then shows whatever the
// controller announces.
SoundPickerRow {
    id: row

    property bool soundEnabled

    signal switchRequested(bool enabled)

    fileOpacity: 0.4
    monospaceFile: true
    rightPadding: 16 + toggle.width + 16

    onClicked: switchRequested(!soundEnabled)

    M3Switch {
        id: toggle
        objectName: "soundSwitch"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        checked: row.soundEnabled
        Accessible.name: row.label

        // A click toggles `checked` and emits toggled(); the toggle action of assistive
        // technology flips `checked` alone. Reacting to the change covers both.
        onCheckedChanged: {
            if (checked === row.soundEnabled)
                return;
            row.switchRequested(checked);
            checked = Qt.binding(() => row.soundEnabled);
        }
    }
}
