import QtQuick
import Velkin.Controls

// Material 3 small top app bar: optional back button, title, and actions at the end.
// The background may be translucent so that a page's body shows through it.
Rectangle {
    id: bar

    property string title
    property color foregroundColor: Theme.onSurface
    property int titleWeight: Font.Normal
    property real titleLetterSpacing: 0
    property bool showBack: false
    property string backTooltip: "Back"
    // The actions, left to right, placed at the bar's end.
    default property alias actions: actionRow.data

    signal backClicked()

    implicitHeight: 64
    color: Theme.surface

    M3IconButton {
        id: backButton
        objectName: "backButton"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.leftMargin: Theme.spaceXSmall
        anchors.verticalCenter: parent.verticalCenter
        iconName: "arrow_back"
        iconColor: bar.foregroundColor
        tooltip: bar.backTooltip
        pressAction: bar.showBack ? function() { bar.backClicked() } : null
    }

    Text {
        id: titleText
        objectName: "appBarTitle"
        anchors.left: bar.showBack ? backButton.right : parent.left
        anchors.leftMargin: bar.showBack ? Theme.spaceXSmall : Theme.spaceLarge
        anchors.right: actionRow.left
        anchors.rightMargin: Theme.spaceSmall
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: bar.foregroundColor
        elide: Text.ElideRight
        font.family: Theme.textFont
        font.pixelSize: Theme.titleLarge
        font.weight: bar.titleWeight
        font.letterSpacing: bar.titleLetterSpacing
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: Theme.spaceXSmall
        anchors.verticalCenter: parent.verticalCenter
    }
}
