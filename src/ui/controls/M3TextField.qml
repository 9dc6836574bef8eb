import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A filled text field with rounded corners and no outline; its placeholder names it until
// text is typed, and names it to assistive technology always.
T.TextField {
    id: field

    property string accessibleName: placeholderText

    implicitWidth: 280
    implicitHeight: 52
    leftPadding: 16
    rightPadding: 16
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    color: "white"
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Theme.primary
    selectedTextColor: Theme.onPrimary
    font.family: Theme.textFont
    font.pixelSize: 16

    Accessible.name: accessibleName
    Accessible.role: Accessible.EditableText

    background: Rectangle {
        radius: 12
        color: Theme.surfaceContainerHighest
        border.width: field.activeFocus ? 2 : 0
        border.color: Theme.primary
    }

    // The placeholder of the templates is drawn by the style; ours sits where the text goes.
    Text {
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height
        verticalAlignment: Text.AlignVCenter
        text: field.placeholderText
        color: field.placeholderTextColor
        font: field.font
        elide: Text.ElideRight
        visible: field.length === 0 && !field.preeditText
    }
}
