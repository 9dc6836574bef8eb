import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Velkin
import Velkin.Controls

// Mixes and timer: the sleep timer, the saved mixes, the master volume and how the program
// plays. Pushed over the board like the sound library; its back button and Escape pop it.
// Every change goes to the controller at once, so leaving the page saves nothing.
T.Page {
    id: page

    property OndrelController controller
    readonly property var stack: T.StackView.view
    readonly property var timerLengths: [15, 30, 45, 60, 90, 120]

    function openSaveDialog() {
        saveDialog.open()
    }

    function openRenameDialog(name) {
        renameDialog.original = name
        renameDialog.open()
    }

    function deleteMix(name) {
        mixes.remove(name)
        snackbar.show("Deleted \u201C" + name + "\u201D")
    }

    // Saves under `name`, asking first when a mix has it already.
    function saveAs(name) {
        if (mixes.exists(name)) {
            replaceDialog.name = name.trim()
            replaceDialog.open()
            return
        }
        mixes.save(name)
    }

    function startTimer(minutes) {
        timer.start(minutes)
    }

    focus: true
    // Keys that the focused control leaves unused come up to the page; an open dialog takes
    // its own Escape.
    Keys.onEscapePressed: page.stack.pop()
    Keys.onPressed: event => {
        if (event.key === Qt.Key_S && event.modifiers === Qt.ControlModifier && mixes.canSave) {
            page.openSaveDialog()
            event.accepted = true
        }
    }

    background: Rectangle {
        color: "#12100E"
    }

    header: M3AppBar {
        title: "Mixes and timer"
        color: Qt.rgba(0, 0, 0, 0.4)
        foregroundColor: "white"
        showBack: true
        onBackClicked: page.stack.pop()
    }

    SleepTimerModel {
        id: timer
        controller: page.controller
    }

    MixListModel {
        id: mixes
        controller: page.controller
    }

    ListeningModel {
        id: listening
        controller: page.controller
    }

    Flickable {
        id: scroller
        objectName: "pageScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: sections.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // The keyboard reaches what is scrolled away.
        function reveal(item) {
            let inside = false
            for (let up = item; up && !inside; up = up.parent)
                inside = up === sections
            if (!inside)
                return
            const top = sections.mapFromItem(item, 0, 0).y - 8
            const bottom = top + item.height + 16
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.min(contentHeight - height, bottom - height)
        }

        Connections {
            target: page.Window.window
            function onActiveFocusItemChanged() {
                scroller.reveal(page.Window.activeFocusItem)
            }
        }

        ColumnLayout {
            id: sections
            width: scroller.width
            spacing: 0

            // The sleep timer.
            SectionHeading {
                Layout.fillWidth: true
                text: "Sleep timer"
            }
            Text {
                objectName: "timerStatus"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: !timer.running ? "Off"
                      : (timer.fading ? "Fading out \u00B7 " : "") + timer.timeLeftText + " left"
                color: "white"
                font.family: Theme.textFont
                font.pixelSize: timer.running ? 32 : 16
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4
                text: timer.running ? "A length adds to the time left."
                                    : "The mix fades out over its last half minute and pauses."
                color: Qt.rgba(1, 1, 1, 0.6)
                font.family: Theme.textFont
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                spacing: 8

                Repeater {
                    model: page.timerLengths
                    delegate: M3Chip {
                        required property int modelData
                        objectName: "timerChoice_" + modelData
                        text: (timer.running ? "+" : "") + timer.lengthText(modelData)
                        selected: timer.lastChoiceMinutes === modelData
                        accessibleName: (timer.running ? "Add to sleep timer: "
                                                       : "Start sleep timer: ")
                                        + timer.lengthText(modelData)
                        onClicked: page.startTimer(modelData)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                spacing: 8

                M3TextField {
                    id: customMinutes
                    objectName: "customMinutes"
                    Layout.preferredWidth: 140
                    implicitHeight: 48
                    placeholderText: "Minutes"
                    accessibleName: "Custom length in minutes"
                    text: page.timerLengths.indexOf(timer.lastChoiceMinutes) < 0
                          ? String(timer.lastChoiceMinutes) : ""
                    validator: IntValidator { bottom: 1; top: 720 }
                    inputMethodHints: Qt.ImhDigitsOnly
                    onAccepted: customStart.activate()
                }
                M3TextButton {
                    id: customStart
                    objectName: "customStart"
                    text: timer.running ? "Add" : "Start"
                    accessibleName: (timer.running ? "Add to sleep timer: " : "Start sleep timer: ")
                                    + "custom length"
                    enabled: customMinutes.acceptableInput
                    onClicked: page.startTimer(parseInt(customMinutes.text))
                }
                Text {
                    Layout.fillWidth: true
                    text: "1 min to 12 h"
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.family: Theme.textFont
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            M3TextButton {
                objectName: "cancelTimer"
                Layout.leftMargin: 4
                Layout.topMargin: 4
                visible: timer.running
                text: "Cancel timer"
                onClicked: timer.cancel()
            }
            SettingSwitchRow {
                objectName: "quitAtEnd"
                Layout.fillWidth: true
                Layout.topMargin: 4
                label: "Quit when the timer ends"
                description: "Instead of pausing, the program ends, with everything saved."
                on: timer.quitsAtEnd
                onSwitchRequested: wanted => timer.setQuitsAtEnd(wanted)
            }

            // The saved mixes.
            PageDivider {}
            SectionHeading {
                Layout.fillWidth: true
                text: "Mixes"
            }
            GlyphTextButton {
                objectName: "saveMix"
                Layout.leftMargin: 4
                text: "Save current mix\u2026"
                glyphName: "playlist_add"
                enabled: mixes.canSave
                onClicked: page.openSaveDialog()
            }
            Text {
                objectName: "noMixes"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4
                Layout.bottomMargin: 8
                visible: mixes.count === 0
                text: "No saved mixes yet. Save the board as it is now to come back to it later."
                color: Qt.rgba(1, 1, 1, 0.6)
                font.family: Theme.textFont
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Column {
                objectName: "mixList"
                Layout.fillWidth: true

                Repeater {
                    model: mixes
                    delegate: MixRow {
                        width: sections.width
                        onLoadRequested: mixes.load(name)
                        onRenameRequested: page.openRenameDialog(name)
                        onDeleteRequested: page.deleteMix(name)
                    }
                }
            }

            // The whole mix's level.
            PageDivider {}
            SectionHeading {
                Layout.fillWidth: true
                text: "Master volume"
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 16
                spacing: 8

                M3Slider {
                    objectName: "masterVolume"
                    Layout.fillWidth: true
                    orientation: Qt.Horizontal
                    modelValue: listening.masterVolume
                    activeTrackColor: "#FF8D6E63"
                    inactiveTrackColor: "#3DFFFFFF"
                    thumbColor: "#FFEFEBE9"
                    haloColor: "#3DFFFFFF"
                    onValueRequested: value => listening.setMasterVolume(value)
                    Accessible.name: "Master volume"
                }
                Text {
                    objectName: "masterVolumeText"
                    Layout.preferredWidth: 48
                    horizontalAlignment: Text.AlignRight
                    text: Math.round(listening.masterVolume * 100) + " %"
                    color: "white"
                    font.family: Theme.textFont
                    font.pixelSize: 14
                    Accessible.ignored: true
                }
            }

            // How the program plays.
            PageDivider {}
            SectionHeading {
                Layout.fillWidth: true
                text: "Playback"
            }
            SettingSwitchRow {
                objectName: "keepPlaying"
                Layout.fillWidth: true
                label: "Keep playing when the window is closed"
                description: "The desktop's media controls, or starting the program again, "
                             + "bring the window back."
                on: listening.keepsPlaying
                onSwitchRequested: wanted => listening.setKeepPlaying(wanted)
            }
            SettingSwitchRow {
                objectName: "varySounds"
                Layout.fillWidth: true
                label: "Vary the sounds so they never repeat"
                description: "Off, every sound plays as an exact loop."
                on: listening.variesSounds
                onSwitchRequested: wanted => listening.setVarySounds(wanted)
            }
        }
    }

    M3Snackbar {
        id: snackbar
        objectName: "snackbar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        actionText: "Undo"
        onActionPressed: mixes.undoRemove()
    }

    M3Dialog {
        id: saveDialog
        objectName: "saveDialog"
        title: "Save current mix"
        onAboutToShow: {
            nameField.text = mixes.proposedName()
            nameField.selectAll()
            nameField.forceActiveFocus()
        }

        M3TextField {
            id: nameField
            objectName: "mixNameField"
            width: parent.width
            placeholderText: "Name"
            accessibleName: "Mix name"
            onAccepted: saveButton.activate()
        }

        buttons: [
            M3TextButton {
                text: "Cancel"
                onClicked: saveDialog.close()
            },
            M3TextButton {
                id: saveButton
                objectName: "saveMixButton"
                text: "Save"
                enabled: nameField.text.trim().length > 0
                onClicked: {
                    saveDialog.close()
                    page.saveAs(nameField.text)
                }
            }
        ]
    }

    M3Dialog {
        id: replaceDialog
        objectName: "replaceDialog"

        property string name

        title: "Replace \u201C" + name + "\u201D?"
        onAboutToShow: replaceButton.forceActiveFocus()

        Text {
            width: parent.width
            text: "A mix of this name exists. Saving replaces it with the board as it is now."
            color: Theme.onSurfaceVariant
            font.family: Theme.textFont
            font.pixelSize: 14
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        buttons: [
            M3TextButton {
                text: "Cancel"
                onClicked: replaceDialog.close()
            },
            M3TextButton {
                id: replaceButton
                objectName: "replaceMixButton"
                text: "Replace"
                onClicked: {
                    replaceDialog.close()
                    mixes.save(replaceDialog.name)
                }
            }
        ]
    }

    M3Dialog {
        id: renameDialog
        objectName: "renameDialog"

        property string original
        readonly property bool nameTaken: renameField.text.trim() !== original
                                          && mixes.exists(renameField.text)

        title: "Rename mix"
        onAboutToShow: {
            renameField.text = original
            renameField.selectAll()
            renameField.forceActiveFocus()
        }

        Column {
            width: parent.width
            spacing: 8

            M3TextField {
                id: renameField
                objectName: "renameField"
                width: parent.width
                placeholderText: "Name"
                accessibleName: "New name for " + renameDialog.original
                onAccepted: renameButton.activate()
            }
            Text {
                objectName: "nameTaken"
                width: parent.width
                visible: renameDialog.nameTaken
                text: "Another mix has this name."
                color: Theme.error
                font.family: Theme.textFont
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        buttons: [
            M3TextButton {
                text: "Cancel"
                onClicked: renameDialog.close()
            },
            M3TextButton {
                id: renameButton
                objectName: "renameMixButton"
                text: "Rename"
                enabled: renameField.text.trim().length > 0 && !renameDialog.nameTaken
                onClicked: {
                    renameDialog.close()
                    mixes.rename(renameDialog.original, renameField.text)
                }
            }
        ]
    }
}
