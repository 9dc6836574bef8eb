import QtQuick
import QtQuick.Layouts

// A thin line between the sections of a page.
Rectangle {
    Layout.fillWidth: true
    Layout.topMargin: 12
    implicitHeight: 1
    color: "#1FFFFFFF"
    Accessible.ignored: true
}
