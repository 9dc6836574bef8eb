import QtQuick
import QtQuick.Templates as T
import Velkin.Controls

// A filled search field: rounded, no outline, the search glyph at its start.
T.TextField {
    id: field

    implicitWidth: 280
    implicitHeight: 52
    leftPadding: 52
    rightPadding: Theme.spaceLarge
    verticalAlignment: TextInput.AlignVCenter

    color: Theme.onDark
    placeholderTextColor: Theme.onSurfaceVariant
    selectionColor: Theme.primary
    selectedTextColor: Theme.onPrimary
    font.family: Theme.textFont
    font.pixelSize: Theme.bodyLarge

    Accessible.name: placeholderText
    Accessible.role: Accessible.EditableText

    background: Rectangle {
        radius: 12
        color: Theme.surfaceContainerHighest

        Glyph {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spaceLarge
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 24
            color: Theme.onSurfaceVariant
        }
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
