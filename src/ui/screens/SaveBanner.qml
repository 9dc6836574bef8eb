import QtQuick
import Velkin
import Velkin.Controls

// A quiet note over the board while changes cannot be kept ("Changes can't be saved: the disk
// is full"). It stays until a save succeeds and offers nothing to press; screen readers meet
// it as an alert named by its text.
Rectangle {
    id: banner

    property string text

    visible: text !== ""
    // Tall enough to cover the theme's name below the app bar whole, rather than cut it.
    implicitHeight: Math.max(message.implicitHeight + 2 * 10, 64)
    radius: 12
    color: Theme.surfaceContainerHigh
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Glyph {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "error_outline"
        size: 20
        color: Theme.error
    }

    Text {
        id: message
        objectName: "saveBannerText"
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: banner.text
        color: Theme.onSurface
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font.family: Theme.textFont
        font.pixelSize: 14
        font.letterSpacing: 0.25
        // The banner speaks for it.
        Accessible.ignored: true
    }
}
