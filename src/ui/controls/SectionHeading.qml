import QtQuick
import Velkin.Controls

// The title of a section of a page, in the primary colour; a heading to a screen reader.
Text {
    topPadding: 20
    bottomPadding: 4
    leftPadding: 16
    rightPadding: 16
    color: Theme.primary
    font.family: Theme.textFont
    font.pixelSize: 14
    font.weight: Font.Medium
    font.letterSpacing: 0.1
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
