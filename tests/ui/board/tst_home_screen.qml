import QtQuick
import QtTest
import Velkin
import Velkin.Controls
import Velkin.Testing
import "board_scene.js" as BoardScene

Item {
    id: scene
    width: 420
    height: 860

    Component {
        id: boardComponent
        TestBoard {}
    }
    Component {
        id: homeComponent
        HomeScreen {
            width: scene.width
            height: scene.height
        }
    }
    AccessibilityProbe {
        id: accessibility
    }
    Component {
        id: sleepTimerComponent
        SleepTimerModel {}
    }

    TestCase {
        id: testCase
        name: "HomeScreen"
        when: windowShown

        function startBoard(settings) {
            const board = createTemporaryObject(boardComponent, testCase,
                                                { savedSettings: settings })
            board.start()
            return board
        }

        function showHome(board) {
            const home = createTemporaryObject(homeComponent, scene,
                                               { controller: board.controller })
            verify(home)
            waitForRendering(home)
            return home
        }

        function strips(home) {
            return BoardScene.stripsIn(findChild(home, "strips"))
        }

        function clickButton(button) {
            mouseClick(button, button.width / 2, button.height / 2)
        }

        function test_theme_data() {
            return [
                { tag: "index 0", index: 0, name: "Walnut", image: "theme_walnut.png" },
                { tag: "index 5 wraps", index: 5, name: "Oak", image: "theme_oak.png" },
                { tag: "index -1 counts back", index: -1, name: "Night", image: "theme_night.png" },
            ]
        }

        function test_theme(data) {
            const home = showHome(startBoard({ ondrel_theme_index: data.index }))
            compare(findChild(home, "themeNameLine").text, data.name)
            compare(findChild(home, "themeAction").tooltip, "Theme: " + data.name)
            const source = findChild(home, "themeImage").source.toString()
            verify(source.startsWith("file://"), source)
            verify(source.endsWith("/assets/themes/" + data.image), source)
        }

        function test_theme_picture_is_decoded_at_about_the_size_shown() {
            const picture = findChild(showHome(startBoard({})), "themeImage")
            tryCompare(picture, "status", Image.Ready)
            // The assets are 1080 x 1920; the window shows a fraction of that.
            verify(picture.implicitWidth < 1080, picture.implicitWidth)
            verify(picture.implicitHeight <= Math.ceil(picture.height / 64) * 64,
                   picture.implicitHeight)
        }

        function test_a_new_theme_picture_replaces_the_old_one_once_it_is_ready() {
            const board = startBoard({ ondrel_theme_index: 2 })
            const home = showHome(board)
            const picture = findChild(home, "themeImage")
            const previous = findChild(home, "previousThemeImage")
            tryCompare(picture, "status", Image.Ready)
            const shown = picture.source
            board.cycleTheme()
            // Decoded on another thread: meanwhile the old picture stays up.
            compare(picture.status, Image.Loading)
            verify(previous.visible)
            compare(previous.source, shown)
            compare(previous.status, Image.Ready)
            tryCompare(picture, "status", Image.Ready)
            verify(!previous.visible)
        }

        function test_theme_action_shows_the_next_theme() {
            const board = startBoard({ ondrel_theme_index: 0 })
            const home = showHome(board)
            const action = findChild(home, "themeAction")
            clickButton(action)
            tryCompare(findChild(home, "themeNameLine"), "text", "Oak")
            compare(action.tooltip, "Theme: Oak")
            verify(findChild(home, "themeImage").source.toString().endsWith("theme_oak.png"))
            compare(board.savedInt("ondrel_theme_index"), 1)
        }

        function test_app_bar() {
            const home = showHome(startBoard({}))
            compare(findChild(home, "appBarTitle").text, "Velkin Mixer")
            // The mixes action first, the board's three at the end in their order.
            const actions = ["mixesAction", "themeAction", "libraryAction", "addAction"].map(
                name => findChild(home, name))
            compare(actions.map(a => a.tooltip),
                    ["Mixes and timer", "Theme: Walnut", "Sound library (enable / disable)",
                     "Add channel"])
            compare(actions.map(a => a.iconName + "/" + a.iconStyle),
                    ["tune/filled", "palette/outlined", "library_music/outlined",
                     "add_circle_outline/filled"])
            // Left to right, all enabled, each named for assistive technologies.
            for (let i = 1; i < actions.length; ++i)
                verify(actions[i - 1].mapToItem(home, 0, 0).x < actions[i].mapToItem(home, 0, 0).x)
            for (const action of actions)
                verify(action.enabled)
            // Named for what they act on; the tooltip is the description.
            compare(actions.map(a => accessibility.name(a)),
                    ["Open mixes and timer", "Change theme: Walnut", "Open sound library",
                     "Add channel"])
            compare(actions.map(a => accessibility.description(a)),
                    ["Mixes and timer", "Theme: Walnut", "Sound library (enable / disable)", ""])
            compare(accessibility.role(findChild(home, "appBarTitle")), "Heading")
            compare(accessibility.name(findChild(home, "appBarTitle")), "Velkin Mixer")
            const nameLine = findChild(home, "themeNameLine")
            compare(accessibility.role(nameLine), "StaticText")
            compare(accessibility.name(nameLine), "Walnut")
            clickButton(actions[1])
            tryCompare(nameLine, "text", "Oak")
            compare(accessibility.name(nameLine), "Oak")
            compare(accessibility.name(actions[1]), "Change theme: Oak")
        }

        // While a sleep timer runs the mixes action shows it, in whole minutes rounded up.
        function test_mixes_action_shows_a_running_sleep_timer() {
            const board = startBoard({})
            const home = showHome(board)
            const action = findChild(home, "mixesAction")
            const timer = createTemporaryObject(sleepTimerComponent, testCase,
                                                { controller: board.controller })
            timer.start(23)
            tryCompare(action, "iconName", "bedtime")
            compare(action.tooltip, "Sleep timer: 23 min left")
            compare(accessibility.name(action), "Open mixes and timer")
            compare(accessibility.description(action), "Sleep timer: 23 min left")
            board.advanceClock(60 * 1000 + 1)
            tryCompare(action, "tooltip", "Sleep timer: 22 min left")
            board.advanceClock(21 * 60 * 1000 + 30 * 1000)
            tryCompare(action, "tooltip", "Sleep timer: 1 min left")
            board.advanceClock(30 * 1000)
            tryCompare(action, "iconName", "tune")
            compare(action.tooltip, "Mixes and timer")
            compare(board.controller.paused, true)
        }

        function test_strips_follow_the_channel_order() {
            const board = startBoard({
                ondrel_channels_json:
                    BoardScene.channelsJson(["rain", "fire", "ocean_calm", "birds"])
            })
            const home = showHome(board)
            const shown = strips(home)
            compare(shown.map(s => s.channelId), board.channels().map(c => c.id))
            compare(shown.map(s => s.label), ["Rain", "Fire crackle", "Ocean calm", "Birdsong loop"])
            compare(shown.map(s => s.iconStyle), ["filled", "filled", "outlined", "vector"])
            // 72 wide with 6 on either side, starting 8 in from the row's left end.
            compare(shown.map(s => s.mapToItem(home, 0, 0).x), [8, 92, 176, 260])
            compare(findChild(shown[0], "stripCard").width, 72)
        }

        function test_added_channel_shows_at_the_right_end() {
            const board = startBoard({
                ondrel_channels_json: BoardScene.channelsJson(["wind", "fire"])
            })
            const home = showHome(board)
            const before = strips(home)
            board.addChannel("rain")
            const after = strips(home)
            compare(after.length, 3)
            compare(after[2].label, "Rain")
            compare(after[2].channelId, board.channels()[2].id)
            // The strips already there are the same objects, not rebuilt ones.
            verify(after[0] === before[0] && after[1] === before[1])
        }

        function test_no_channels_leaves_the_area_empty_and_actions_working() {
            const board = startBoard({ ondrel_channels_json: "[]" })
            const home = showHome(board)
            compare(strips(home).length, 0)
            clickButton(findChild(home, "themeAction"))
            tryCompare(findChild(home, "themeNameLine"), "text", "Oak")
        }

        function test_strips_fill_the_area_height() {
            const home = showHome(startBoard({}))
            const strip = strips(home)[0]
            const top = strip.mapToItem(home, 0, 0).y
            const nameLine = findChild(home, "themeNameLine")
            const nameBottom = nameLine.mapToItem(home, 0, nameLine.height).y
            // App bar 64, space 56, the name line, then the area inset by 16.
            compare(findChild(home, "appBar").height, 64)
            compare(nameLine.mapToItem(home, 0, 0).y, 64 + 56)
            compare(top, nameBottom + 16)
            compare(top + strip.height, home.height - 12 - 16)
        }

        function test_more_strips_than_fit_scroll_sideways() {
            const many = []
            for (let i = 0; i < 9; ++i)
                many.push("wind")
            const board = startBoard({ ondrel_channels_json: BoardScene.channelsJson(many) })
            const home = showHome(board)
            const row = findChild(home, "stripRow")
            compare(row.contentWidth, 8 + 9 * 84 + 8)
            verify(row.contentWidth > row.width)
            const title = findChild(home, "appBarTitle").mapToItem(home, 0, 0)
            const nameLine = findChild(home, "themeNameLine").mapToItem(home, 0, 0)
            row.flick(-4000, 0)
            tryCompare(row, "contentX", row.contentWidth - row.width)
            verify(strips(home)[0].mapToItem(home, 0, 0).x < 0)
            compare(findChild(home, "appBarTitle").mapToItem(home, 0, 0), title)
            compare(findChild(home, "themeNameLine").mapToItem(home, 0, 0), nameLine)
        }

        function test_tab_walks_the_actions_then_each_strip() {
            const board = startBoard({
                ondrel_channels_json: BoardScene.channelsJson(["wind", "rain"])
            })
            const home = showHome(board)
            findChild(home, "themeAction").forceActiveFocus(Qt.TabFocusReason)
            const visited = []
            for (let i = 0; i < 8; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = home.Window.activeFocusItem
                const strip = strips(home).findIndex(s => s.contains(s.mapFromItem(focused, 0, 0)))
                visited.push(focused.objectName + (strip >= 0 ? "@" + strip : ""))
            }
            compare(visited, ["libraryAction", "addAction",
                              "soundButton@0", "volumeSlider@0", "removeButton@0",
                              "soundButton@1", "volumeSlider@1", "removeButton@1"])
            // Space presses the focused button: here, remove the second channel.
            keyClick(Qt.Key_Space)
            compare(board.channels().length, 1)
        }

        function test_enter_and_return_press_the_focused_button_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter }]
        }

        function test_enter_and_return_press_the_focused_button(data) {
            const board = startBoard({})
            const home = showHome(board)
            findChild(home, "themeAction").forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            tryCompare(findChild(home, "themeNameLine"), "text", "Oak")
        }

        // The keyboard reaches strips scrolled out of view: the row scrolls to the focus.
        function test_focus_scrolls_the_strip_into_view_data() {
            return [
                { tag: "the last strip", strip: 11 },
                { tag: "back to the first", strip: 0 },
            ]
        }

        function test_focus_scrolls_the_strip_into_view(data) {
            const many = []
            for (let i = 0; i < 12; ++i)
                many.push("wind")
            const home = showHome(startBoard({ ondrel_channels_json: BoardScene.channelsJson(many) }))
            const row = findChild(home, "stripRow")
            row.contentX = data.strip === 0 ? row.contentWidth - row.width : 0
            const slider = findChild(strips(home)[data.strip], "volumeSlider")
            slider.forceActiveFocus(Qt.TabFocusReason)
            const left = slider.mapToItem(row, 0, 0).x
            verify(left >= 0 && left + slider.width <= row.width,
                   "the focused slider is at " + left + " in a row " + row.width + " wide")
        }

        // The focus ring marks the control the keyboard is on, not one just clicked.
        function test_focus_ring_data() {
            return [
                { tag: "icon button by Tab", name: "addAction", reason: Qt.TabFocusReason,
                  ring: true },
                { tag: "icon button by Shift+Tab", name: "addAction",
                  reason: Qt.BacktabFocusReason, ring: true },
                { tag: "icon button by a click", name: "addAction", reason: Qt.MouseFocusReason,
                  ring: false },
                { tag: "slider by Tab", name: "volumeSlider", reason: Qt.TabFocusReason,
                  ring: true },
                { tag: "slider by a click", name: "volumeSlider", reason: Qt.MouseFocusReason,
                  ring: false },
            ]
        }

        function test_focus_ring(data) {
            const home = showHome(startBoard({}))
            const control = findChild(home, data.name)
            const ring = findChild(control, "focusRing")
            verify(!ring.visible)
            control.forceActiveFocus(data.reason)
            compare(ring.visible, data.ring)
            compare(ring.border.width, 3)
            compare(ring.border.color, Theme.secondary)
        }

        function test_loading_view_while_not_ready() {
            const board = createTemporaryObject(boardComponent, testCase)
            board.construct()
            const home = showHome(board)
            const indicator = findChild(home, "loadingIndicator")
            verify(indicator && indicator.visible)
            const centre = indicator.mapToItem(home, indicator.width / 2, indicator.height / 2)
            compare(centre.x, home.width / 2)
            compare(centre.y, home.height / 2)
            compare(findChild(home, "appBar"), null)
            compare(findChild(home, "themeAction"), null)
            compare(findChild(home, "boardView"), null)
        }

        function test_board_appears_when_init_completes() {
            const board = createTemporaryObject(boardComponent, testCase)
            board.construct()
            const home = showHome(board)
            verify(findChild(home, "loadingIndicator") !== null)
            board.init()
            tryVerify(() => findChild(home, "boardView") !== null)
            tryVerify(() => findChild(home, "loadingIndicator") === null)
            compare(strips(home).length, 7)
        }
    }
}
