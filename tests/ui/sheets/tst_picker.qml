import QtQuick
import QtQuick.Templates as T
import QtTest
import Velkin
import Velkin.Controls
import Velkin.Testing

TestCase {
    id: testCase
    name: "SoundPickerSheet"
    when: windowShown
    width: 420
    height: 800

    readonly property string disabledKey: "ondrel_disabled_sound_ids_json"

    property var board
    property var sheet

    Component { id: boardComponent; TestBoard {} }
    Component { id: sheetComponent; SoundPickerSheet {} }
    // Switches sounds on and off the way the sound library does.
    LibraryModel { id: library; controller: board ? board.controller : null }
    SignalSpy { id: closedSpy; signalName: "closed" }
    AccessibilityProbe { id: probe }
    SignalSpy { id: changedSpy; signalName: "changed" }

    function startBoard(disabledIds) {
        const saved = {};
        if (disabledIds !== undefined)
            saved[disabledKey] = JSON.stringify(disabledIds);
        useBoard(saved);
    }

    function useBoard(saved) {
        board = createTemporaryObject(boardComponent, testCase, { savedSettings: saved });
        board.start();
        verify(board.controller.ready);
        changedSpy.target = board.controller;
        changedSpy.clear();
    }

    function channelIds() {
        return board.channels().map(channel => channel.id);
    }

    function channelSounds() {
        return board.channels().map(channel => channel.soundId);
    }

    // Opens a sheet the way the board does: on the window's overlay, channelId left
    // undefined for a new channel.
    function openSheet(channelId) {
        const props = { controller: board.controller,
                        title: channelId === undefined ? "Add sound" : "Change sound" };
        if (channelId !== undefined)
            props.channelId = channelId;
        sheet = createTemporaryObject(sheetComponent, T.Overlay.overlay, props);
        verify(sheet);
        closedSpy.target = sheet;
        closedSpy.clear();
        sheet.open();
        tryCompare(sheet, "opened", true);
        return sheet;
    }

    function part(name) {
        const found = findChild(sheet.contentItem, name);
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

    function rowFor(soundId) {
        const list = part("soundList");
        for (let i = 0; i < list.count; ++i) {
            if (list.model.soundIdAt(i) === soundId) {
                list.positionViewAtIndex(i, ListView.Contain);
                const row = list.itemAtIndex(i);
                verify(row, "row of " + soundId + " not built");
                return row;
            }
        }
        fail(soundId + " is not listed");
    }

    function cleanup() {
        if (sheet && sheet.visible) {
            sheet.close();
            tryCompare(sheet, "visible", false);
        }
        sheet = null;
    }

    // What a search lists is the picker model's table of cases; this shows the sheet
    // searches through it.
    function test_search_narrows_the_list() {
        startBoard();
        openSheet();
        type("  RAIN ");
        compare(part("searchField").text, "  RAIN ", "the field keeps the text as typed");
        compare(listedIds(), ["rain", "rain_soft", "rain_medium", "rain_heavy"]);
        compare(part("countLine").text, "4 available");
        verify(!part("emptyText").visible);
        verify(part("soundList").visible);
    }

    function test_filter_follows_each_edit() {
        startBoard();
        openSheet();
        type("rain");
        compare(part("countLine").text, "4 available");
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        // "ra" also finds "Draft" and "Fire crackle".
        compare(listedIds(), ["wind_draft", "rain", "rain_soft", "rain_medium", "rain_heavy",
                              "fire"]);
        keyClick(Qt.Key_A, Qt.ControlModifier);
        keyClick(Qt.Key_Delete);
        compare(part("countLine").text, "21 available");
    }

    function test_empty_text() {
        startBoard();
        openSheet();
        type("zzz");
        compare(part("countLine").text, "0 available");
        const empty = part("emptyText");
        compare(empty.text, "No sounds match. Clear search or enable more in Sound library.");
        verify(empty.visible);
    }

    function test_search_field_has_focus_when_opened() {
        startBoard();
        openSheet();
        verify(part("searchField").activeFocus);
    }

    function test_rebuilds_on_change_notification() {
        startBoard();
        openSheet();
        type("fire");
        compare(listedIds(), ["fire", "fire_snap"]);
        library.setSoundEnabled("fire", false);
        compare(listedIds(), ["fire_snap"]);
        compare(part("countLine").text, "1 available");
        library.setSoundEnabled("fire_snap", false);
        verify(part("emptyText").visible);
        library.setSoundEnabled("fire", true);
        compare(listedIds(), ["fire"]);
    }

    function test_content_height_follows_window() {
        startBoard();
        openSheet();
        const win = testCase.Window.window;
        const originalHeight = win.height;
        const body = part("sheetBody");
        compare(body.height, originalHeight * 0.62);
        win.height = 600;
        tryCompare(body, "height", 600 * 0.62);
        win.height = originalHeight;
        tryCompare(body, "height", originalHeight * 0.62);
    }

    function test_pick_adds_one_channel() {
        startBoard();
        const before = channelSounds();
        openSheet();
        const openedAtChange = [];
        const note = () => openedAtChange.push(sheet.opened);
        board.controller.changed.connect(note);
        type("thun");
        mouseClick(rowFor("thunder"));
        board.controller.changed.disconnect(note);
        compare(channelSounds(), before.concat(["thunder"]));
        compare(openedAtChange, [false], "the sheet was closing before the controller changed");
        closedSpy.wait();
        compare(board.calls("store.writeText(ondrel_channels_json").length, 1);
    }

    // What a screen reader reads: the title, the count line, the rows (the file name as
    // their description) and, when nothing matches, the empty-list text, word for word.
    function test_texts_for_a_screen_reader() {
        startBoard();
        openSheet();
        compare(probe.role(part("title")), "Heading");
        compare(probe.name(part("title")), "Add sound");
        compare(probe.role(part("countLine")), "StaticText");
        compare(probe.name(part("countLine")), "21 available");
        compare(probe.role(rowFor("rain")), "ListItem");
        compare(probe.description(rowFor("rain")), "rain.ogg");
        type("ogg");
        compare(probe.name(part("countLine")), "0 available");
        compare(probe.role(part("emptyText")), "StaticText");
        compare(probe.name(part("emptyText")),
                "No sounds match. Clear search or enable more in Sound library.");
        verify(!probe.states(part("emptyText")).includes("invisible"));
    }

    // From the search field Tab goes to the list, the arrows walk it and Return picks.
    function test_pick_with_the_keyboard_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Space", key: Qt.Key_Space }];
    }

    function test_pick_with_the_keyboard(data) {
        startBoard();
        const before = channelSounds();
        openSheet();
        verify(part("searchField").activeFocus);
        type("rain");
        keyClick(Qt.Key_Tab);
        verify(rowFor("rain").activeFocus, "Tab leads to the first row");
        verify(findChild(rowFor("rain"), "focusRing").visible);
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        verify(rowFor("rain_medium").activeFocus, "the arrows walk the rows");
        keyClick(data.key);
        closedSpy.wait();
        compare(channelSounds(), before.concat(["rain_medium"]));
    }

    // Assistive technology finds a row by its label and picks with the press action.
    function test_pick_through_accessibility() {
        startBoard();
        const before = channelSounds();
        openSheet();
        compare(probe.name(part("searchField")), "Search\u2026");
        const row = rowFor("cave_drip");
        compare(probe.name(row), "Cave drip");
        verify(probe.press(row));
        closedSpy.wait();
        compare(channelSounds(), before.concat(["cave_drip"]));
    }

    function test_pick_changes_the_channel_sound() {
        startBoard();
        const ids = channelIds();
        const sounds = channelSounds();
        openSheet(ids[2]);
        mouseClick(rowFor(sounds[2] === "steam" ? "forest" : "steam"));
        closedSpy.wait();
        const expected = sounds.slice();
        expected[2] = sounds[2] === "steam" ? "forest" : "steam";
        compare(channelSounds(), expected);
        compare(channelIds(), ids, "no channel added or removed");
    }

    function test_pick_of_the_same_sound_changes_nothing() {
        startBoard();
        const ids = channelIds();
        const sounds = channelSounds();
        const changesBefore = changedSpy.count;
        openSheet(ids[0]);
        mouseClick(rowFor(sounds[0]));
        closedSpy.wait();
        compare(channelSounds(), sounds);
        compare(changedSpy.count, changesBefore);
        compare(board.calls("store.write"), []);
    }

    // A restored channel may carry an empty id; it still names that channel.
    function test_empty_channel_id_is_a_channel() {
        useBoard({ "ondrel_channels_json": '[{"id":"","soundId":"wind","volume":0.5},'
                                         + '{"id":"b","soundId":"rain","volume":0.5}]' });
        compare(channelIds(), ["", "b"]);
        openSheet("");
        mouseClick(rowFor("fire"));
        closedSpy.wait();
        compare(channelSounds(), ["fire", "rain"]);
    }

    // The operation started by a pick keeps going after the sheet is gone.
    function test_pick_outlives_the_sheet() {
        startBoard();
        const count = channelIds().length;
        board.holdEvery("p" + (count + 1) + ".setSource");
        openSheet();
        mouseClick(rowFor("birds"));
        closedSpy.wait();
        sheet.destroy();
        sheet = null;
        wait(0);
        gc();
        compare(board.waitingCount(), 1);
        board.releaseAll();
        tryVerify(() => board.calls("store.writeText(ondrel_channels_json").length === 1);
        compare(channelSounds().length, count + 1);
        compare(channelSounds()[count], "birds");
    }

    function test_dismissal_changes_nothing_data() {
        return [
            { tag: "press outside" },
            { tag: "drag down" },
            { tag: "escape" },
        ];
    }

    function test_dismissal_changes_nothing(data) {
        startBoard();
        const sounds = channelSounds();
        const changesBefore = changedSpy.count;
        openSheet();
        type("rain");
        if (data.tag === "press outside") {
            verify(sheet.y > 100);
            mouseClick(testCase, testCase.width / 2, 40);
        } else if (data.tag === "drag down") {
            mouseDrag(sheet.background, sheet.width / 2, 20, 0, sheet.height * 0.8);
        } else {
            keyClick(Qt.Key_Escape);
        }
        closedSpy.wait();
        compare(channelSounds(), sounds);
        compare(changedSpy.count, changesBefore);
        compare(board.calls("store.write"), []);
    }

    function test_each_opening_starts_with_an_empty_search_data() {
        return [
            { tag: "a new sheet", reuse: false },
            { tag: "the same sheet opened again", reuse: true },
        ];
    }

    function test_each_opening_starts_with_an_empty_search(data) {
        startBoard();
        const first = openSheet();
        type("wind");
        compare(part("countLine").text, "5 available");
        keyClick(Qt.Key_Escape);
        closedSpy.wait();
        if (data.reuse) {
            first.open();
            tryCompare(first, "opened", true);
        } else {
            first.destroy();
            openSheet();
        }
        compare(part("searchField").text, "");
        compare(part("countLine").text, "21 available");
    }
}
