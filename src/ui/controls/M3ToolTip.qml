import QtQuick
import Velkin.Controls
import QtQuick.Templates as T

// Material 3 plain tooltip: inverse surface, small rounded box, body-small text.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: parent ? parent.height + Theme.spaceXSmall : 0
    implicitWidth: Math.min(contentItem.implicitWidth + leftPadding + rightPadding, 240)
    implicitHeight: Math.max(24, contentItem.implicitHeight + topPadding + bottomPadding)
    leftPadding: Theme.spaceSmall
    rightPadding: Theme.spaceSmall
    topPadding: Theme.spaceXSmall
    bottomPadding: Theme.spaceXSmall
    margins: Theme.spaceSmall
    delay: 500
    timeout: 3000
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font.family: Theme.textFont
        font.pixelSize: Theme.bodySmall
        font.letterSpacing: 0.4
        color: Theme.inverseOnSurface
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 4
        color: Theme.inverseSurface
    }
}
