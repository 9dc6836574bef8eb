import QtQuick
import QtQuick.Templates as T
import Velkin
import Velkin.Controls

// A tappable two-line row: the sound's glyph, its label, and its file name below.
//
// From the keyboard the list it is in is one stop: the arrow keys move between its rows and
// the current row holds the focus, so a row takes no focus of its own from Tab or a click.
// Space, Enter and Return tap the focused row.
T.ItemDelegate {
    id: row

    property string iconName
    property string iconStyle: "filled"
    property string label
    property string file

    implicitWidth: 320
    implicitHeight: 64
    leftPadding: Theme.spaceLarge
    rightPadding: Theme.spaceLarge
    text: label
    focusPolicy: Qt.NoFocus
    focus: ListView.isCurrentItem

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    Accessible.name: label
    Accessible.description: file
    Accessible.role: Accessible.ListItem
    // Rows expose no action of their own to assistive technology.
    Accessible.onPressAction: clicked()

    contentItem: SoundRowContent {
        iconName: row.iconName
        iconStyle: row.iconStyle
        label: row.label
        file: row.file
    }

    background: RowBackground {
        row: row
    }
}
