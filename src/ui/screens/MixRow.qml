import QtQuick
import QtQuick.Templates as T
import Velkin
import Velkin.Controls

// One saved mix: its name and its sounds, pressed to load it, with buttons to rename and to
// delete it. Each is its own stop for Tab, named after the mix.
Item {
    id: mixRow

    required property string name
    required property string sounds

    signal loadRequested()
    signal renameRequested()
    signal deleteRequested()

    implicitWidth: 320
    implicitHeight: 64

    T.AbstractButton {
        id: loadButton
        objectName: "loadMix"
        anchors.left: parent.left
        anchors.right: renameButton.left
        height: parent.height
        leftPadding: 16
        rightPadding: 8
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true

        onClicked: mixRow.loadRequested()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: "Load mix: " + mixRow.name
        Accessible.description: mixRow.sounds
        Accessible.onPressAction: clicked()

        contentItem: Column {
            spacing: 2
            Text {
                objectName: "mixName"
                width: parent.width
                text: mixRow.name
                color: "white"
                font.family: Theme.textFont
                font.pixelSize: 16
                elide: Text.ElideRight
            }
            Text {
                objectName: "mixSounds"
                width: parent.width
                text: mixRow.sounds
                color: Qt.rgba(1, 1, 1, 0.6)
                font.family: Theme.textFont
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        background: RowBackground {
            row: loadButton
        }
    }

    M3IconButton {
        id: renameButton
        objectName: "renameMix"
        anchors.right: deleteButton.left
        anchors.verticalCenter: parent.verticalCenter
        iconName: "edit"
        iconColor: Qt.rgba(1, 1, 1, 0.7)
        tooltip: "Rename"
        accessibleName: "Rename mix: " + mixRow.name
        pressAction: function() { mixRow.renameRequested() }
    }
    M3IconButton {
        id: deleteButton
        objectName: "deleteMix"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        iconName: "delete_outline"
        iconColor: Qt.rgba(1, 1, 1, 0.7)
        tooltip: "Delete"
        accessibleName: "Delete mix: " + mixRow.name
        pressAction: function() { mixRow.deleteRequested() }
    }
}
