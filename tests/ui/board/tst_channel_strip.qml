import QtQuick
import QtQuick.Controls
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
    Component {
        id: stripComponent
        ChannelStrip {}
    }
    AccessibilityProbe {
        id: accessibility
    }

    TestCase {
        id: testCase
        name: "ChannelStrip"
        when: windowShown

        // Shows a board restored from [soundId, volume] pairs; gives the board and screen.
        function showBoard(channels) {
            const board = createTemporaryObject(boardComponent, testCase, {
                savedSettings: { ondrel_channels_json: BoardScene.channelsJson(channels) }
            })
            board.start()
            board.clearLog()
            const home = createTemporaryObject(homeComponent, scene,
                                               { controller: board.controller })
            waitForRendering(home)
            return { board: board, home: home }
        }

        function strips(home) {
            return BoardScene.stripsIn(findChild(home, "strips"))
        }

        function sliderOf(strip) {
            return findChild(strip, "volumeSlider")
        }

        function thumbCentre(slider) {
            const thumb = slider.handle
            return Qt.point(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2)
        }

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function test_thumb_position_data() {
            return [
                { tag: "silent at the bottom", volume: 0.0, fraction: 0.0, shown: 0.0 },
                { tag: "full at the top", volume: 1.0, fraction: 1.0, shown: 1.0 },
                { tag: "new channel a third up", volume: 0.35, fraction: 0.35, shown: 0.35 },
                { tag: "above the range at the top", volume: 1.5, fraction: 1.0, shown: 1.0 },
                { tag: "below the range at the bottom", volume: -0.3, fraction: 0.0, shown: 0.0 },
            ]
        }

        function test_thumb_position(data) {
            const shown = showBoard([["wind", data.volume], ["rain", 0.5]])
            const slider = sliderOf(strips(shown.home)[0])
            compare(slider.value, data.shown)
            // Up from the bottom end of the track, which is inset by the halo radius.
            const centre = thumbCentre(slider)
            const track = slider.availableHeight
            fuzzyCompare(slider.topPadding + track - centre.y, data.fraction * track, 0.5)
            // The brown active part runs from the thumb down.
            const active = findChild(slider, "activeTrack")
            fuzzyCompare(active.y, centre.y, 0.5)
            compare(active.color, "#5d4037")
            // Showing a value is not a change by the user: nothing is called.
            compare(shown.board.log(), [])
            compare(shown.board.channels()[0].volume, data.volume)
        }

        function test_drag_to_the_bottom_sets_exactly_zero() {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5]])
            const slider = sliderOf(strips(shown.home)[0])
            const start = thumbCentre(slider)
            mousePress(slider, start.x, start.y)
            for (let y = start.y; y <= slider.height + 40; y += 20)
                mouseMove(slider, start.x, y)
            mouseRelease(slider, start.x, slider.height + 40)

            const volumes = shown.board.calls("p1.setVolume")
            verify(volumes.length > 3, volumes)
            compare(volumes[volumes.length - 1], "p1.setVolume(0)")
            compare(shown.board.calls("p1.pause"), ["p1.pause()"])
            compare(shown.board.channels()[0].volume, 0)
            compare(slider.value, 0)
            verify(shown.board.savedText("ondrel_channels_json").includes('"volume":0.0'))
            // The other channel was left alone.
            compare(shown.board.calls("p2."), [])
        }

        function test_drag_keeps_going_while_the_board_changes() {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5]])
            const strip = strips(shown.home)[0]
            const slider = sliderOf(strip)
            const start = thumbCentre(slider)
            mousePress(slider, start.x, start.y)
            mouseMove(slider, start.x, start.y - 10)
            mouseMove(slider, start.x, start.y - 20)
            // Other operations notify in the middle of the drag.
            shown.board.addChannel("fire")
            shown.board.cycleTheme()
            verify(slider.pressed)
            mouseMove(slider, start.x, start.y - 40)
            mouseMove(slider, start.x, 0)
            mouseRelease(slider, start.x, 0)

            compare(strips(shown.home)[0], strip)
            compare(sliderOf(strips(shown.home)[0]), slider)
            compare(strips(shown.home).length, 3)
            const volumes = shown.board.calls("p1.setVolume")
            compare(volumes[volumes.length - 1], "p1.setVolume(1)")
            compare(shown.board.channels()[0].volume, 1)
            compare(slider.value, 1)
        }

        function test_thumb_waits_for_the_notification() {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5]])
            const slider = sliderOf(strips(shown.home)[0])
            shown.board.holdEvery("p1.setVolume")
            mouseClick(slider, slider.width / 2, slider.topPadding)
            // The record holds the new value at once; the thumb stays until notified.
            compare(shown.board.channels()[0].volume, 1)
            compare(slider.value, 0.5)
            compare(shown.board.waitingCount(), 1)
            shown.board.releaseAll()
            tryCompare(slider, "value", 1)
        }

        function test_keys_and_assistive_value_data() {
            return [
                { tag: "up arrow", key: Qt.Key_Up, expected: 0.6 },
                { tag: "down arrow", key: Qt.Key_Down, expected: 0.4 },
                { tag: "value interface", accessibleValue: 0.25, expected: 0.25 },
            ]
        }

        function test_keys_and_assistive_value(data) {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5]])
            const slider = sliderOf(strips(shown.home)[0])
            if (data.key !== undefined) {
                slider.forceActiveFocus()
                keyClick(data.key)
            } else {
                verify(accessibility.setValue(slider, data.accessibleValue))
            }
            compare(shown.board.calls("p1.setVolume").length, 1)
            fuzzyCompare(shown.board.channels()[0].volume, data.expected, 1e-9)
            fuzzyCompare(slider.value, data.expected, 1e-9)
            fuzzyCompare(accessibility.value(slider), data.expected, 1e-9)
            compare(accessibility.name(slider), "Volume: Wind")
        }

        function test_remove_button_data() {
            return [
                { tag: "one channel", channels: [["wind", 0.5]], enabled: false,
                  colour: "#3dffffff" },
                { tag: "two channels", channels: [["wind", 0.5], ["rain", 0.5]], enabled: true,
                  colour: "#8affffff" },
            ]
        }

        function test_remove_button(data) {
            const shown = showBoard(data.channels)
            const button = findChild(strips(shown.home)[0], "removeButton")
            compare(button.enabled, data.enabled)
            compare(findChild(button, "buttonGlyph").color, data.colour)
            compare(button.tooltip, "Remove")
            compare(accessibility.name(button), "Remove channel: Wind")
            // A screen reader is told what the eye sees: dimmed is disabled.
            compare(accessibility.states(button).includes("disabled"), !data.enabled)
            compare(accessibility.role(button), "Button")
            compare(accessibility.actions(button), data.enabled ? ["Press", "SetFocus"] : [])
            click(button)
            compare(shown.board.channels().length, data.channels.length - (data.enabled ? 1 : 0))
            compare(shown.board.calls("p1.dispose").length, data.enabled ? 1 : 0)
            compare(strips(shown.home).length, shown.board.channels().length)
        }

        function test_remove_becomes_enabled_with_a_second_channel() {
            const shown = showBoard([["wind", 0.5]])
            const button = findChild(strips(shown.home)[0], "removeButton")
            verify(!button.enabled)
            verify(accessibility.states(button).includes("disabled"))
            shown.board.addChannel("rain")
            verify(button.enabled)
            verify(findChild(strips(shown.home)[1], "removeButton").enabled)
            compare(findChild(button, "buttonGlyph").color, "#8affffff")
            compare(accessibility.states(button), ["focusable"])
        }

        // Each control says which channel it acts on; two channels of one sound are told
        // apart by their place on the board. The tooltips stay as they are.
        function test_accessible_names_data() {
            return [
                { tag: "different sounds", channels: ["wind", "rain"], names: ["Wind", "Rain"] },
                { tag: "a sound twice", channels: ["wind", "rain", "wind"],
                  names: ["Wind (channel 1)", "Rain", "Wind (channel 3)"] },
                { tag: "an unknown sound shows as the first entry",
                  channels: ["no_such_sound", "wind"],
                  names: ["Wind (channel 1)", "Wind (channel 2)"] },
            ]
        }

        function test_accessible_names(data) {
            const shown = showBoard(data.channels.map(sound => [sound, 0.5]))
            const found = strips(shown.home).map(strip => {
                const sound = findChild(strip, "soundButton")
                compare(sound.tooltip, "Sound")
                compare(accessibility.description(sound), "Sound")
                compare(findChild(strip, "removeButton").tooltip, "Remove")
                const label = findChild(strip, "soundLabel")
                compare(accessibility.role(label), "StaticText")
                compare(accessibility.name(label), label.text)
                return [accessibility.name(sound), accessibility.name(sliderOf(strip)),
                        accessibility.name(findChild(strip, "removeButton"))]
            })
            compare(found, data.names.map(name => ["Change sound: " + name, "Volume: " + name,
                                                   "Remove channel: " + name]))
        }

        function test_names_follow_the_board() {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5], ["wind", 0.5]])
            const first = findChild(strips(shown.home)[0], "soundButton")
            compare(accessibility.name(first), "Change sound: Wind (channel 1)")
            shown.board.changeChannelSound(2, "fire")
            compare(accessibility.name(first), "Change sound: Wind")
            shown.board.changeChannelSound(1, "wind")
            compare(accessibility.name(first), "Change sound: Wind (channel 1)")
            compare(accessibility.name(findChild(strips(shown.home)[1], "soundButton")),
                    "Change sound: Wind (channel 2)")
        }

        function test_buttons_answer_the_press_action() {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5]])
            const strip = strips(shown.home)[1]
            verify(accessibility.press(findChild(strip, "removeButton")))
            compare(shown.board.channels().length, 1)
            compare(shown.board.calls("p2.dispose"), ["p2.dispose()"])
            verify(accessibility.press(findChild(shown.home, "themeAction")))
            compare(findChild(shown.home, "themeNameLine").text, "Oak")
        }

        function test_unknown_sound_shows_the_first_catalog_entry() {
            const shown = showBoard([["no_such_sound", 0.5], ["rain", 0.5]])
            const strip = strips(shown.home)[0]
            compare(findChild(strip, "soundLabel").text, "Wind")
            const glyph = findChild(findChild(strip, "soundButton"), "buttonGlyph")
            compare(glyph.name, "air")
            compare(glyph.color, "#ffffff")
            const slider = sliderOf(strip)
            mouseClick(slider, slider.width / 2, slider.topPadding)
            compare(shown.board.channels()[0].volume, 1)
            compare(shown.board.channels()[0].soundId, "no_such_sound")
        }

        function test_label_wraps_within_the_strip() {
            const shown = showBoard([["wind", 0.5]])
            const wide = createTemporaryObject(stripComponent, scene, {
                board: shown.home.board, channelId: "x", label: "A label far wider than a strip",
                channelName: "A label far wider than a strip", iconName: "air", iconStyle: "filled", volume: 0.5, height: 400
            })
            const narrow = createTemporaryObject(stripComponent, scene, {
                board: shown.home.board, channelId: "y", label: "Rain", channelName: "Rain",
                iconName: "air", iconStyle: "filled", volume: 0.5, height: 400
            })
            const wideLabel = findChild(wide, "soundLabel")
            compare(wideLabel.width, 72)
            verify(wideLabel.lineCount > 1)
            verify(wideLabel.contentWidth <= 72)
            compare(findChild(narrow, "soundLabel").lineCount, 1)
            // The slider takes the height that is left.
            const lineHeight = findChild(narrow, "soundLabel").height
            fuzzyCompare(sliderOf(narrow).height - sliderOf(wide).height,
                         wideLabel.height - lineHeight, 0.5)
        }

        function test_sound_button_opens_the_picker_for_its_channel_data() {
            return [
                { tag: "strip sound button", button: "soundButton", title: "Change sound",
                  forChannel: true },
                { tag: "add channel action", button: "addAction", title: "Add sound",
                  forChannel: false },
            ]
        }

        function test_sound_button_opens_the_picker_for_its_channel(data) {
            const shown = showBoard([["wind", 0.5], ["rain", 0.5]])
            const strip = strips(shown.home)[1]
            const button = data.forChannel ? findChild(strip, "soundButton")
                                           : findChild(shown.home, "addAction")
            click(button)
            const sheet = findChild(Overlay.overlay, "soundPickerSheet")
            verify(sheet, "no sheet opened")
            compare(sheet.title, data.title)
            if (data.forChannel)
                compare(sheet.channelId, strip.channelId)
            else
                compare(sheet.channelId, undefined)
            verify(sheet.controller === shown.board.controller)
            // Opening the sheet changes nothing on the board.
            compare(shown.board.log(), [])
            sheet.close()
            tryVerify(() => findChild(Overlay.overlay, "soundPickerSheet") === null)
        }
    }
}
