import QtQuick
import QtQuick.Layouts
import Velkin
import Velkin.Controls

// The sound picker: chooses the sound of a new channel (channelId undefined) or another
// sound for the channel channelId. Its opener creates it for one opening and destroys it
// once closed.
ModalBottomSheet {
    id: sheet

    property OndrelController controller
    property string title
    property var channelId

    // Closes first, then starts the controller's operation, which needs nothing of the sheet.
    function pickSound(soundId) {
        const channel = channelId;
        close();
        picker.pick(soundId, channel);
    }

    onAboutToShow: searchField.clear()
    onOpened: searchField.forceActiveFocus()

    PickerModel {
        id: picker
        controller: sheet.controller
        query: searchField.text
    }

    ColumnLayout {
        objectName: "sheetBody"
        width: sheet.availableWidth
        height: sheet.windowHeight * 0.62
        spacing: 12

        Text {
            objectName: "title"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: sheet.title
            color: Theme.onDark
            font.family: Theme.textFont
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        FilledSearchField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search\u2026"
            focus: true
        }

        Text {
            objectName: "countLine"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: picker.count + " available"
            color: Theme.pickerCount
            font.family: Theme.textFont
            font.pixelSize: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "soundList"
                anchors.fill: parent
                clip: true
                visible: picker.count > 0
                model: picker
                boundsBehavior: Flickable.StopAtBounds
                // One stop for Tab; the arrow keys move between the rows.
                activeFocusOnTab: true
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                Accessible.role: Accessible.List
                Accessible.name: "Sounds"
                delegate: SoundPickerRow {
                    required property string soundId
                    required iconName
                    required iconStyle
                    required label
                    required file
                    width: ListView.view.width
                    objectName: "row_" + soundId
                    onClicked: sheet.pickSound(soundId)
                }
            }

            Text {
                objectName: "emptyText"
                anchors.fill: parent
                anchors.margins: 24
                visible: picker.count === 0
                text: "No sounds match. Clear search or enable more in Sound library."
                color: Theme.pickerEmpty
                font.family: Theme.textFont
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
