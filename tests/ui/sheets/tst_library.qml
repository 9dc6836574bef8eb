import QtQuick
import QtQuick.Controls
import QtTest
import Velkin
import Velkin.Controls
import Velkin.Testing

Item {
    id: scene
    width: 420
    height: 860

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {}
    }

    Component { id: boardComponent; TestBoard {} }
    Component { id: libraryComponent; SoundLibraryScreen {} }
    Component { id: pickerComponent; PickerModel {} }
    Component { id: libraryModelComponent; LibraryModel {} }

    TestCase {
        id: testCase
        name: "SoundLibraryScreen"
        when: windowShown

        readonly property var catalogIds: [
            "wind", "wind_gust", "wind_howl", "wind_draft", "wind_soft",
            "ocean", "ocean_calm", "ocean_surf", "ocean_shore",
            "rain", "rain_soft", "rain_medium", "rain_heavy",
            "thunder", "fire", "fire_snap", "steam", "forest", "birds", "birds_chirp", "cave_drip"
        ]
        readonly property string disabledKey: "ondrel_disabled_sound_ids_json"
        readonly property string countSuffix: " sounds \u00b7 disabled sounds stay off the board pickers"

        property var board
        property var page

        SignalSpy { id: changedSpy; signalName: "changed" }
        AccessibilityProbe { id: probe }

        function openLibrary(disabledIds) {
            const saved = {};
            if (disabledIds !== undefined)
                saved[disabledKey] = JSON.stringify(disabledIds);
            board = createTemporaryObject(boardComponent, testCase, { savedSettings: saved });
            board.start();
            changedSpy.target = board.controller;
            changedSpy.clear();
            page = stack.push(libraryComponent, { controller: board.controller });
            tryCompare(stack, "busy", false);
            return page;
        }

        function cleanup() {
            if (stack.depth > 1)
                stack.pop(null, StackView.Immediate);
            page = null;
        }

        function part(name) {
            const found = findChild(page, name);
            verify(found, "no " + name);
            return found;
        }

        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i]);
        }

        function listedIds() {
            const list = part("soundList");
            const ids = [];
            for (let i = 0; i < list.count; ++i)
                ids.push(list.model.soundIdAt(i));
            return ids;
        }

        function rowAt(index) {
            const list = part("soundList");
            list.positionViewAtIndex(index, ListView.Contain);
            const row = list.itemAtIndex(index);
            verify(row, "row " + index + " not built");
            return row;
        }

        function rowFor(soundId) {
            const index = listedIds().indexOf(soundId);
            verify(index >= 0, soundId + " is not listed");
            return rowAt(index);
        }

        function switchOf(soundId) {
            return findChild(rowFor(soundId), "soundSwitch");
        }

        // The switched-off lists written so far, oldest first.
        function disabledWrites() {
            const prefix = "store.writeText(" + disabledKey + ", ";
            return board.calls(prefix).map(call => call.slice(prefix.length, -1));
        }

        function pickerIds() {
            const picker = createTemporaryObject(pickerComponent, testCase,
                                                 { controller: board.controller });
            const ids = [];
            for (let i = 0; i < picker.count; ++i)
                ids.push(picker.soundIdAt(i));
            return ids;
        }

        function visibleTexts(item, found) {
            if (item.visible === false)
                return found;
            if (item.text !== undefined && typeof item.text === "string" && item.text.length > 0)
                found.push(item.text);
            for (let i = 0; i < item.children.length; ++i)
                visibleTexts(item.children[i], found);
            return found;
        }

        // What a search lists is the library model's table of cases; this shows the page
        // searches through it (a file name finds its sounds) and keeps each row's switch.
        function test_search_narrows_the_list() {
            openLibrary(["cave_drip"]);
            verify(part("searchField").activeFocus, "the search field takes focus");
            type(" FLAC ");
            compare(part("searchField").text, " FLAC ");
            compare(listedIds(), ["ocean", "ocean_calm", "ocean_surf", "ocean_shore", "cave_drip"]);
            compare(part("countLine").text, "5" + countSuffix);
            compare(switchOf("cave_drip").checked, false, "a switched-off sound shows off");
            compare(switchOf("ocean").checked, true);
        }

        function test_no_message_when_nothing_matches() {
            openLibrary();
            type("zzz");
            // Rows that left are deleted a little later; a message would stay.
            tryVerify(() => visibleTexts(part("soundList"), []).length === 0, 2000,
                      "the list area stays empty");
            compare(part("countLine").text, "0" + countSuffix);
        }

        function test_flip_data() {
            return [
                { tag: "click on the switch" },
                { tag: "tap on the row" },
                { tag: "checked flipped alone" },
                { tag: "toggle action of the row" },
                { tag: "press action of the row" },
                { tag: "Space on the focused row" },
                { tag: "Return on the focused row" },
            ];
        }

        // Focuses the list from the keyboard and walks it to the sound's row.
        function focusRow(soundId) {
            const list = part("soundList");
            list.forceActiveFocus(Qt.TabFocusReason);
            list.currentIndex = listedIds().indexOf(soundId);
            verify(rowFor(soundId).activeFocus, soundId + "'s row has no focus");
        }

        function flip(soundId, way) {
            if (way === "click on the switch") {
                mouseClick(switchOf(soundId));
            } else if (way === "tap on the row") {
                mouseClick(rowFor(soundId), 40, rowFor(soundId).height / 2);
            } else if (way === "toggle action of the row") {
                verify(probe.act(rowFor(soundId), "Toggle"));
            } else if (way === "press action of the row") {
                verify(probe.press(rowFor(soundId)));
            } else if (way === "Space on the focused row") {
                focusRow(soundId);
                keyClick(Qt.Key_Space);
            } else if (way === "Return on the focused row") {
                focusRow(soundId);
                keyClick(Qt.Key_Return);
            } else {
                rowFor(soundId).checked = !rowFor(soundId).checked;
            }
        }

        function test_flip(data) {
            openLibrary();
            flip("fire", data.tag);
            tryVerify(() => board.savedText(disabledKey) === '["fire"]');
            compare(switchOf("fire").checked, false);
            compare(listedIds(), catalogIds, "the row stays");
            compare(part("countLine").text, "21" + countSuffix);
            verify(pickerIds().indexOf("fire") < 0, "fire is off the picker");
            compare(pickerIds().length, 20);

            flip("fire", data.tag);
            tryVerify(() => board.savedText(disabledKey) === "[]");
            compare(switchOf("fire").checked, true);
            verify(pickerIds().indexOf("fire") >= 0);
            compare(disabledWrites(), ['["fire"]', "[]"], "one call per flip");
        }

        function test_accessible_names() {
            openLibrary(["steam"]);
            // Each sound is one check box, named after it, its file as its description.
            const row = rowFor("steam");
            compare(probe.name(row), "Steam");
            compare(probe.role(row), "CheckBox");
            compare(probe.description(row), "steam.ogg");
            verify(!probe.states(row).includes("checked"), "steam shows on");
            verify(probe.states(rowFor("fire")).includes("checked"), "fire shows off");
            verify(!probe.exposed(switchOf("steam")), "the switch is a second control");
            compare(probe.actions(row).includes("Toggle"), true);
            compare(probe.role(part("countLine")), "StaticText");
            compare(probe.name(part("countLine")), "21" + countSuffix);
            type("zzz");
            compare(probe.name(part("countLine")), "0" + countSuffix);
            compare(probe.name(part("searchField")), "Search sounds\u2026");
            compare(probe.name(part("enableAllButton")), "Enable all");
            compare(probe.name(part("backButton")), "Back");
            verify(probe.press(part("enableAllButton")));
            tryVerify(() => disabledWrites().length === 21, 5000);
        }

        // Tab: the search, "Enable all", then the list as one stop, whose arrows walk the
        // rows (scrolling to the ones out of view); the focused row wears the focus ring.
        function test_keyboard_walks_the_page() {
            openLibrary();
            verify(part("searchField").activeFocus);
            keyClick(Qt.Key_Tab);
            verify(part("enableAllButton").activeFocus, "Tab leads to Enable all");
            verify(findChild(part("enableAllButton"), "focusRing").visible);
            keyClick(Qt.Key_Tab);
            const list = part("soundList");
            verify(rowAt(0).activeFocus, "Tab leads to the first row");
            verify(findChild(rowAt(0), "focusRing").visible);
            for (let i = 1; i < catalogIds.length; ++i)
                keyClick(Qt.Key_Down);
            const last = list.itemAtIndex(catalogIds.length - 1);
            verify(last && last.activeFocus, "the arrows reach the last row");
            const top = last.mapToItem(list, 0, 0).y;
            verify(top >= 0 && top + last.height <= list.height + 0.5, "the last row is in view");
            verify(!findChild(rowAt(0), "focusRing").visible);
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            verify(part("enableAllButton").activeFocus, "Shift+Tab leaves the list");
        }

        function test_escape_goes_back_to_the_board() {
            openLibrary();
            verify(part("searchField").activeFocus);
            type("rain");
            keyClick(Qt.Key_Escape);
            tryCompare(stack, "depth", 1);
        }

        // The switch shows what the controller announces, also for a change made elsewhere.
        function test_switch_follows_the_controller() {
            openLibrary(["wind"]);
            compare(switchOf("wind").checked, false);
            const other = createTemporaryObject(libraryModelComponent, testCase,
                                                { controller: board.controller });
            other.setSoundEnabled("wind", true);
            compare(switchOf("wind").checked, true);
            other.setSoundEnabled("steam", false);
            compare(switchOf("steam").checked, false);
        }

        function test_enable_all_data() {
            return [
                { tag: "every sound off, search narrowed", disabled: catalogIds, query: "rain" },
                { tag: "some off", disabled: ["birds", "fire", "wind"], query: "" },
                { tag: "every sound already on", disabled: [], query: "ocean" },
            ];
        }

        function test_enable_all(data) {
            openLibrary(data.disabled);
            type(data.query);
            const listed = listedIds();
            mouseClick(part("enableAllButton"));
            tryVerify(() => disabledWrites().length === 21, 5000);
            // After the call for the k-th catalog sound, those after it keep their state.
            const expected = catalogIds.map((id, k) => JSON.stringify(
                data.disabled.filter(d => catalogIds.indexOf(d) > k).slice().sort()));
            compare(disabledWrites(), expected);
            compare(changedSpy.count, 21);
            compare(part("searchField").text, data.query, "the search is left alone");
            compare(listedIds(), listed);
            for (const id of listed)
                verify(switchOf(id).checked, id + " shows on");
        }

        function test_second_press_starts_a_second_pass() {
            openLibrary(["fire"]);
            board.holdEvery("store.writeText(" + disabledKey);
            const button = part("enableAllButton");
            mouseClick(button);
            mouseClick(button);
            compare(board.waitingCount(), 2, "both passes wait on their first save");
            board.releaseAll();
            tryVerify(() => disabledWrites().length === 42, 5000);
            compare(changedSpy.count, 42);
            compare(board.savedText(disabledKey), "[]");
        }

        function test_pass_outlives_the_page() {
            openLibrary(catalogIds);
            board.holdEvery("store.writeText(" + disabledKey);
            mouseClick(part("enableAllButton"));
            mouseClick(part("backButton"));
            tryCompare(stack, "busy", false);
            compare(stack.depth, 1, "the back button pops the page");
            page = null;
            gc();
            board.releaseAll();
            tryVerify(() => disabledWrites().length === 21, 5000);
            compare(board.savedText(disabledKey), "[]");
        }

        function test_dividers_between_rows_only() {
            openLibrary();
            compare(findChild(rowAt(0), "divider").visible, false);
            const second = findChild(rowAt(1), "divider");
            verify(second.visible);
            compare(second.height, 1);
            compare(second.color, Qt.rgba(1, 1, 1, 0x1F / 255));
        }
    }
}
