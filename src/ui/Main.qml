import QtQuick
import Velkin
import QtQuick.Controls

// The shell: the program's one window, holding the page stack whose home is the board.
// Tearing it down disposes the controller, once.
ApplicationWindow {
    id: window

    required property OndrelController controller

    width: 420
    height: 860
    visible: true
    title: "Velkin Mixer"
    color: Theme.background
    font.family: Theme.textFont

    ControllerOwner {
        controller: window.controller
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: HomeScreen {
            controller: window.controller
        }
    }
}
