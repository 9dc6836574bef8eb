import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Velkin
import Velkin.Controls

// The sound library: every catalog sound with a switch that keeps it on or off the pickers.
// Pushed over the board; its back button pops it.
T.Page {
    id: page

    property OndrelController controller
    readonly property var stack: T.StackView.view

    // Whether the active focus is on a control inside the page (not on the page itself).
    function focusWithin() {
        let item = page.Window.activeFocusItem
        if (item === page)
            return false
        for (; item; item = item.parent) {
            if (item === page)
                return true
        }
        return false
    }

    focus: true
    Component.onCompleted: searchField.forceActiveFocus()
    // The push ends after the search field took the focus: a Tab pressed while the page slid in
    // has already moved it on, and must not be undone.
    T.StackView.onActivated: {
        if (!focusWithin())
            searchField.forceActiveFocus()
    }
    // Like the back button; keys that the focused control leaves unused come up to the page.
    Keys.onEscapePressed: page.stack.pop()

    background: Rectangle {
        color: Theme.libraryPage
    }

    header: M3AppBar {
        title: "Sound library"
        color: Theme.libraryAppBar
        foregroundColor: Theme.onDark
        showBack: true
        onBackClicked: page.stack.pop()
    }

    LibraryModel {
        id: library
        controller: page.controller
        query: searchField.text
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 8

        FilledSearchField {
            id: searchField
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Search sounds\u2026"
            focus: true
        }

        Text {
            objectName: "countLine"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: library.count + " sounds \u00b7 disabled sounds stay off the board pickers"
            color: Theme.libraryCount
            font.family: Theme.textFont
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        GlyphTextButton {
            objectName: "enableAllButton"
            Layout.leftMargin: 4
            text: "Enable all"
            glyphName: "check_circle_outline"
            glyphSize: 18
            onClicked: library.enableAll()
        }

        ListView {
            id: list
            objectName: "soundList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: library
            boundsBehavior: Flickable.StopAtBounds
            // One stop for Tab; the arrow keys move between the rows.
            activeFocusOnTab: true
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            Accessible.role: Accessible.List
            Accessible.name: "Sounds"
            delegate: SoundSwitchRow {
                required property int index
                required property string soundId
                required iconName
                required iconStyle
                required label
                required file
                required soundEnabled
                width: ListView.view.width
                objectName: "row_" + soundId
                onSwitchRequested: wanted => library.setSoundEnabled(soundId, wanted)

                // Between rows only: none above the first.
                Rectangle {
                    objectName: "divider"
                    anchors.top: parent.top
                    width: parent.width
                    height: 1
                    color: Theme.listDivider
                    visible: index > 0
                }
            }
        }
    }
}
