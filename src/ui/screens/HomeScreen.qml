import QtQuick
import Velkin
import Velkin.Controls
import QtQuick.Controls
import QtQuick.Layouts

// The board: the theme's picture under a dark shading, the theme's name, and one strip per
// channel in a row that scrolls sideways. It holds no board state; `board` mirrors the
// controller as of its last change notification.
Page {
    id: root

    required property OndrelController controller
    readonly property BoardModel board: boardModel
    // Once the board can be drawn whole: its theme's picture is decoded, or there is no
    // board yet to draw. Stays true.
    property bool readyToShow: false

    padding: 0
    background: Rectangle { color: Theme.background }

    BoardModel {
        id: boardModel
        controller: root.controller
    }

    // Opens the sound picker over the board: for a new channel when channelId is undefined
    // (an empty text is a real id), otherwise for that channel. Gives the sheet.
    function _openSoundPicker(channelId) {
        const sheet = soundPickerSheet.createObject(Overlay.overlay, {
            objectName: "soundPickerSheet",
            controller: root.controller,
            title: channelId === undefined ? "Add sound" : "Change sound",
            channelId: channelId
        })
        sheet.closed.connect(() => sheet.destroy())
        sheet.open()
        return sheet
    }

    function _openLibrary() {
        return root.StackView.view.push(soundLibraryScreen, { controller: root.controller })
    }

    function _openMixes() {
        return root.StackView.view.push(mixesScreen, { controller: root.controller })
    }

    Component {
        id: soundPickerSheet
        SoundPickerSheet {}
    }

    Component {
        id: soundLibraryScreen
        SoundLibraryScreen {}
    }

    Component {
        id: mixesScreen
        MixesScreen {}
    }

    SleepTimerModel {
        id: sleepTimer
        controller: root.controller
    }

    Loader {
        anchors.fill: parent
        sourceComponent: boardModel.ready ? boardView : loadingView
    }

    Component {
        id: loadingView
        Item {
            Component.onCompleted: root.readyToShow = true

            M3CircularProgress {
                objectName: "loadingIndicator"
                anchors.centerIn: parent
            }
        }
    }

    Component {
        id: boardView
        Item {
            objectName: "boardView"

            // The theme's picture, decoded off the UI thread at about the size it is shown
            // (in steps, so that resizing the window rarely decodes it again). A new theme's
            // picture covers the old one only once it is ready: no flash of background.
            Image {
                id: previousPicture
                objectName: "previousThemeImage"
                anchors.fill: parent
                visible: picture.status !== Image.Ready
                asynchronous: true
                sourceSize: picture.sourceSize
                fillMode: Image.PreserveAspectCrop
                smooth: true
            }

            Image {
                id: picture
                objectName: "themeImage"
                anchors.fill: parent
                source: boardModel.themeImage
                asynchronous: true
                sourceSize: Qt.size(Math.ceil(width / 64) * 64, Math.ceil(height / 64) * 64)
                fillMode: Image.PreserveAspectCrop
                smooth: true
                onStatusChanged: {
                    if (status === Image.Ready)
                        previousPicture.source = source
                    if (status !== Image.Loading)
                        root.readyToShow = true
                }
            }

            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Theme.boardShadeTop }
                    GradientStop { position: 1.0; color: Theme.boardShadeBottom }
                }
            }

            M3AppBar {
                id: appBar
                objectName: "appBar"
                width: parent.width
                z: 1
                color: Theme.boardAppBar
                foregroundColor: Theme.onBoard
                title: "Velkin Mixer"
                titleWeight: Font.Medium
                titleLetterSpacing: 0.5

                // The board's own actions follow at the end, as they always stood.
                M3IconButton {
                    objectName: "mixesAction"
                    iconName: sleepTimer.running ? "bedtime" : "tune"
                    iconColor: "#FFFFFFFF"
                    tooltip: sleepTimer.running
                             ? "Sleep timer: " + sleepTimer.minutesLeft + " min left"
                             : "Mixes and timer"
                    accessibleName: "Open mixes and timer"
                    pressAction: function() { root._openMixes() }
                }
                M3IconButton {
                    objectName: "themeAction"
                    iconName: "palette"
                    iconStyle: "outlined"
                    iconColor: Theme.onBoard
                    tooltip: "Theme: " + boardModel.themeName
                    accessibleName: "Change theme: " + boardModel.themeName
                    pressAction: function() { boardModel.cycleTheme() }
                }
                M3IconButton {
                    objectName: "libraryAction"
                    iconName: "library_music"
                    iconStyle: "outlined"
                    iconColor: Theme.onBoard
                    tooltip: "Sound library (enable / disable)"
                    accessibleName: "Open sound library"
                    pressAction: function() { root._openLibrary() }
                }
                M3IconButton {
                    objectName: "addAction"
                    iconName: "add_circle_outline"
                    iconColor: Theme.onBoard
                    tooltip: "Add channel"
                    pressAction: function() { root._openSoundPicker(undefined) }
                }
            }

            // In the room below the app bar, so that it covers no control while it is shown.
            SaveBanner {
                objectName: "saveBanner"
                anchors.top: appBar.bottom
                anchors.topMargin: 8
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 8
                z: 1
                text: root.controller.saveProblem
            }

            // Below the app bar: on a desktop the bar's bottom edge is the safe area's top.
            ColumnLayout {
                anchors.top: appBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 0

                Item { Layout.preferredHeight: 56 }

                Text {
                    objectName: "themeNameLine"
                    Layout.fillWidth: true
                    rightPadding: 12
                    horizontalAlignment: Text.AlignRight
                    text: boardModel.themeName
                    color: Theme.onBoardCaption
                    font.family: Theme.textFont
                    font.pixelSize: 12
                    font.letterSpacing: 1.2
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Item {
                    id: stripArea
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    // Every strip is built, not only those in view, so that each is
                    // reachable by assistive technologies; a board has a handful.
                    Flickable {
                        id: stripRow
                        objectName: "stripRow"
                        anchors.fill: parent
                        anchors.topMargin: 16
                        anchors.bottomMargin: 16
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        contentWidth: strips.width + 2 * 8
                        contentHeight: height

                        // Scrolls the row so that `item`, when it is in a strip, is in view:
                        // the keyboard reaches strips that are scrolled away.
                        function reveal(item) {
                            let inStrips = false
                            for (let up = item; up && !inStrips; up = up.parent)
                                inStrips = up === strips
                            if (!inStrips)
                                return
                            const left = strips.mapFromItem(item, 0, 0).x + strips.x - 8
                            const right = left + item.width + 2 * 8
                            if (left < contentX)
                                contentX = Math.max(0, left)
                            else if (right > contentX + width)
                                contentX = Math.min(contentWidth - width, right - width)
                        }

                        Connections {
                            target: root.Window.window
                            function onActiveFocusItemChanged() {
                                stripRow.reveal(root.Window.activeFocusItem)
                            }
                        }

                        Row {
                            id: strips
                            objectName: "strips"
                            x: 8
                            height: stripRow.height

                            Repeater {
                                model: boardModel
                                delegate: ChannelStrip {
                                    board: boardModel
                                    height: strips.height
                                    onSoundTapped: root._openSoundPicker(channelId)
                                }
                            }
                        }
                    }
                }

                Item { Layout.preferredHeight: 12 }
            }
        }
    }
}
