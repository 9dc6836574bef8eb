import QtQuick
import QtQuick.Controls
import QtTest
import Velkin
import Velkin.Controls
import Velkin.Testing

Item {
    id: scene

    Component {
        id: boardComponent
        TestBoard {}
    }
    Component {
        id: shellComponent
        Main {}
    }

    TestCase {
        id: testCase
        name: "Shell"
        when: windowShown

        function openShell() {
            const board = createTemporaryObject(boardComponent, testCase)
            board.start()
            board.clearLog()
            const shell = createTemporaryObject(shellComponent, testCase,
                                                { controller: board.controller })
            verify(shell)
            return { board: board, shell: shell }
        }

        function test_window_shows_the_board() {
            const opened = openShell()
            compare(opened.shell.title, "Velkin Mixer")
            compare(opened.shell.width, 420)
            compare(opened.shell.height, 860)
            const stack = findChild(opened.shell.contentItem, "pageStack")
            compare(stack.depth, 1)
            verify(stack.currentItem.controller === opened.board.controller)
            verify(stack.currentItem.board.ready)
            verify(findChild(stack.currentItem, "boardView") !== null)
        }

        function test_window_appears_with_the_theme_picture_already_decoded() {
            const board = createTemporaryObject(boardComponent, testCase)
            board.start()
            // A size no other test shows, so that the picture is not in Qt's cache yet.
            const shell = createTemporaryObject(shellComponent, testCase,
                                                { controller: board.controller,
                                                  width: 404, height: 804 })
            const picture = findChild(shell.contentItem, "themeImage")
            // Decoded on another thread; the window waits for it.
            compare(picture.status, Image.Loading)
            verify(!shell.visible)
            tryVerify(() => shell.visible)
            compare(picture.status, Image.Ready)
        }

        function test_tearing_down_disposes_every_player_once() {
            const opened = openShell()
            const players = opened.board.channels().length
            verify(players > 0)
            compare(opened.board.calls("p").filter(c => c.endsWith(".dispose()")), [])
            opened.shell.destroy()
            tryVerify(() => opened.board.calls("p").some(c => c.endsWith(".dispose()")))
            const disposed = opened.board.calls("p").filter(c => c.endsWith(".dispose()"))
            const expected = []
            for (let n = 1; n <= players; ++n)
                expected.push("p" + n + ".dispose()")
            compare(disposed.sort(), expected.sort())
        }

        function test_library_action_pushes_the_library_page() {
            const opened = openShell()
            const stack = findChild(opened.shell.contentItem, "pageStack")
            const action = findChild(stack.currentItem, "libraryAction")
            mouseClick(action, action.width / 2, action.height / 2)
            tryCompare(stack, "depth", 2)
            verify(stack.currentItem.controller === opened.board.controller)
            // The board stays underneath and keeps following the controller.
            opened.board.cycleTheme()
            compare(findChild(stack.get(0), "themeNameLine").text, "Oak")
            stack.pop()
            tryCompare(stack, "depth", 1)
        }
    }
}
