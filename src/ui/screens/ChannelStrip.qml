import QtQuick
import Velkin
import Velkin.Controls
import QtQuick.Layouts

// One channel of the board, like one channel of a mixing desk: the sound's glyph (a button
// that asks for another sound), its name, a tall volume slider and a remove button. It keeps
// no state: everything shown comes from the board's row as of the last notification.
Item {
    id: strip

    required property BoardModel board
    required property string channelId
    required property string label
    // The label, made unique on the board for a screen reader (see BoardModel).
    required property string channelName
    required property string iconName
    required property string iconStyle
    required property real volume

    signal soundTapped()

    implicitWidth: 72 + 2 * 6

    M3Card {
        id: card
        objectName: "stripCard"
        x: 6
        width: 72
        height: strip.height
        radius: 16
        color: Theme.stripCard

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Item { Layout.preferredHeight: 8 }

            M3IconButton {
                objectName: "soundButton"
                Layout.alignment: Qt.AlignHCenter
                iconName: strip.iconName
                iconStyle: strip.iconStyle
                iconSize: 22
                iconColor: Theme.onBoard
                tooltip: "Sound"
                accessibleName: "Change sound: " + strip.channelName
                pressAction: function() { strip.soundTapped() }
            }

            Text {
                objectName: "soundLabel"
                Layout.fillWidth: true
                text: strip.label
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.onBoardLabel
                font.family: Theme.textFont
                font.pixelSize: 11
                font.weight: Font.Medium
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            M3Slider {
                objectName: "volumeSlider"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 8
                Layout.bottomMargin: 4
                modelValue: strip.volume
                trackHeight: 4
                thumbRadius: 10
                haloRadius: 16
                activeTrackColor: Theme.seed
                inactiveTrackColor: Theme.sliderInactiveTrack
                thumbColor: Theme.sliderThumb
                haloColor: Theme.sliderHalo
                Accessible.name: "Volume: " + strip.channelName
                onValueRequested: value => strip.board.setChannelVolume(strip.channelId, value)
            }

            M3IconButton {
                objectName: "removeButton"
                Layout.alignment: Qt.AlignHCenter
                iconName: "remove_circle_outline"
                iconSize: 20
                iconColor: Theme.removeIcon
                disabledIconColor: Theme.removeIconDisabled
                tooltip: "Remove"
                accessibleName: "Remove channel: " + strip.channelName
                pressAction: strip.board && strip.board.channelCount > 1
                             ? function() { strip.board.removeChannel(strip.channelId) }
                             : null
            }

            Item { Layout.preferredHeight: 4 }
        }
    }
}
