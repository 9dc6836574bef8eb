import QtQuick
import Velkin
import Velkin.Controls
import QtQuick.Controls

// The shell: the program's one window, holding the page stack whose home is the board.
// Tearing it down disposes the controller, once.
ApplicationWindow {
    id: window

    required property OndrelController controller

    // The size it opens at is the program's to say (it fits the screen); this is the size
    // of a shell made without one.
    width: 420
    height: 860
    // Room for the app bar's title and actions, four strips, and a slider worth dragging.
    // (WindowSizeMemory fits the first size to the screen down to this.)
    minimumWidth: 360
    minimumHeight: 480
    // The first frame already shows the whole board, the theme's picture included, which
    // is decoded on another thread while the window is made.
    visible: home.readyToShow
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
            id: home
            controller: window.controller
        }
    }
}
