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
    Component { id: pageComponent; MixesScreen {} }

    TestCase {
        id: testCase
        name: "MixesScreen"
        when: windowShown

        // Rain at 0.6, fire at 0.35, wind silent; two mixes saved.
        readonly property var savedBoard: ({
            ondrel_channels_json: '[{"id":"c1","soundId":"rain","volume":0.6},'
                + '{"id":"c2","soundId":"fire","volume":0.35},'
                + '{"id":"c3","soundId":"wind","volume":0.0}]',
            ondrel_mixes_json: '[{"name":"Night","channels":[{"soundId":"rain_heavy","volume":0.8},'
                + '{"soundId":"thunder","volume":0.5}]},'
                + '{"name":"Desk","channels":[{"soundId":"ocean_calm","volume":0.4}]}]'
        })

        property var board
        property var page

        AccessibilityProbe { id: probe }

        function openPage(saved) {
            board = createTemporaryObject(boardComponent, testCase,
                                          { savedSettings: saved === undefined ? savedBoard : saved });
            board.start();
            page = stack.push(pageComponent, { controller: board.controller });
            tryCompare(stack, "busy", false);
            return page;
        }

        function cleanup() {
            if (stack.depth > 1)
                stack.pop(null, StackView.Immediate);
            page = null;
        }

        function part(name, within) {
            const found = findChild(within === undefined ? page : within, name);
            verify(found, "no " + name);
            return found;
        }

        function press(item) {
            mouseClick(item, item.width / 2, item.height / 2);
        }

        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i]);
        }

        function mixRows() {
            const list = part("mixList");
            const rows = [];
            for (let i = 0; i < list.children.length; ++i) {
                const row = list.children[i];
                if (row.name !== undefined)
                    rows.push(row.name + " / " + row.sounds);
            }
            return rows;
        }

        function rowNamed(name) {
            const list = part("mixList");
            for (let i = 0; i < list.children.length; ++i) {
                if (list.children[i].name === name)
                    return list.children[i];
            }
            fail("no row " + name);
        }

        function savedText(key) {
            return board.savedText(key);
        }

        // ---------------------------------------------------------------------------------
        // The sleep timer

        function test_a_choice_starts_the_timer_and_further_choices_extend_it() {
            openPage();
            compare(part("timerStatus").text, "Off");
            compare(part("timerChoice_30").selected, true, "the default choice is marked");
            compare(part("cancelTimer").visible, false);
            press(part("timerChoice_45"));
            tryCompare(part("timerStatus"), "text", "45:00 left");
            compare(board.savedInt("ondrel_sleep_timer_minutes"), 45);
            compare(part("timerChoice_45").selected, true);
            compare(part("timerChoice_15").text, "+15 min");
            compare(probe.name(part("timerChoice_15")), "Add to sleep timer: 15 min");
            compare(part("timerChoice_120").text, "+2 h");

            press(part("timerChoice_15"));
            tryCompare(part("timerStatus"), "text", "1:00:00 left");
            board.advanceClock(31 * 60 * 1000);
            tryCompare(part("timerStatus"), "text", "29:00 left");
            press(part("cancelTimer"));
            tryCompare(part("timerStatus"), "text", "Off");
            compare(part("timerChoice_15").text, "15 min");
            compare(probe.name(part("timerChoice_15")), "Start sleep timer: 15 min");
        }

        function test_the_status_shows_the_fade() {
            openPage();
            press(part("timerChoice_15"));
            board.advanceClock(15 * 60 * 1000 - 20 * 1000);
            tryCompare(part("timerStatus"), "text", "Fading out \u00B7 0:20 left");
            compare(board.calls("mix.fadeTo"), ["mix.fadeTo(0, 29500 ms)"]);
            board.advanceClock(20 * 1000);
            tryCompare(part("timerStatus"), "text", "Off");
            verify(board.controller.paused);
        }

        function test_a_custom_length_data() {
            return [
                { tag: "seven minutes", typed: "7", accepted: true, status: "7:00 left" },
                { tag: "twelve hours", typed: "720", accepted: true, status: "12:00:00 left" },
                { tag: "no minutes", typed: "0", accepted: false },
                { tag: "beyond twelve hours", typed: "721", accepted: false },
                { tag: "not a number", typed: "ab", accepted: false },
            ];
        }

        function test_a_custom_length(data) {
            openPage();
            const field = part("customMinutes");
            field.forceActiveFocus();
            type(data.typed);
            compare(part("customStart").enabled, data.accepted);
            keyClick(Qt.Key_Return);
            if (!data.accepted) {
                compare(part("timerStatus").text, "Off");
                compare(board.calls("store.writeInt(ondrel_sleep_timer_minutes"), []);
                return;
            }
            tryCompare(part("timerStatus"), "text", data.status);
            compare(board.savedInt("ondrel_sleep_timer_minutes"), parseInt(data.typed));
        }

        function test_a_custom_choice_comes_back_in_its_field() {
            openPage({ ondrel_sleep_timer_minutes: 25 });
            compare(part("customMinutes").text, "25");
            for (const minutes of [15, 30, 45, 60, 90, 120])
                compare(part("timerChoice_" + minutes).selected, false);
        }

        function test_quit_at_the_end_is_a_switch_that_is_saved() {
            openPage();
            const row = part("quitAtEnd");
            compare(row.checked, false);
            compare(probe.role(row), "CheckBox");
            compare(probe.name(row), "Quit when the timer ends");
            press(row);
            tryCompare(row, "checked", true);
            compare(board.savedInt("ondrel_sleep_timer_quits"), 1);
        }

        // ---------------------------------------------------------------------------------
        // Mixes

        function test_lists_each_mix_with_its_sounds() {
            openPage();
            compare(mixRows(), ["Night / Heavy rain \u00B7 Thunder", "Desk / Ocean calm"]);
            compare(part("noMixes").visible, false);
            compare(probe.name(part("loadMix", rowNamed("Night"))), "Load mix: Night");
            compare(probe.description(part("loadMix", rowNamed("Night"))),
                    "Heavy rain \u00B7 Thunder");
            compare(probe.name(part("renameMix", rowNamed("Desk"))), "Rename mix: Desk");
            compare(probe.name(part("deleteMix", rowNamed("Desk"))), "Delete mix: Desk");
        }

        function test_pressing_a_mix_loads_it_onto_the_board() {
            openPage();
            press(part("loadMix", rowNamed("Night")));
            tryVerify(() => board.channels().length === 2);
            compare(board.channels().map(c => c.soundId + " " + c.volume),
                    ["rain_heavy 0.8", "thunder 0.5"]);
            verify(board.channels()[0].id !== "c1");
        }

        function test_saving_proposes_the_audible_sounds() {
            openPage({ ondrel_channels_json: savedBoard.ondrel_channels_json });
            compare(part("noMixes").visible, true);
            press(part("saveMix"));
            const dialog = part("saveDialog");
            tryCompare(dialog, "opened", true);
            const field = findChild(dialog.contentItem, "mixNameField");
            compare(field.text, "Rain \u00B7 Fire crackle");
            compare(field.selectedText, field.text, "typing replaces the proposal");
            type("Evening");
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            tryCompare(part("noMixes"), "visible", false);
            compare(mixRows(), ["Evening / Rain \u00B7 Fire crackle"]);
            compare(savedText("ondrel_mixes_json"),
                    '[{"name":"Evening","channels":[{"soundId":"rain","volume":0.6},'
                    + '{"soundId":"fire","volume":0.35},{"soundId":"wind","volume":0.0}]}]');
        }

        function test_saving_under_a_name_in_use_asks_to_replace_it() {
            openPage();
            press(part("saveMix"));
            tryCompare(part("saveDialog"), "opened", true);
            type(" Desk ");
            keyClick(Qt.Key_Return);
            const replace = part("replaceDialog");
            tryCompare(replace, "opened", true);
            compare(replace.title, "Replace \u201CDesk\u201D?");
            compare(board.calls("store.writeText"), [], "nothing saved before the answer");
            keyClick(Qt.Key_Escape);
            tryCompare(replace, "visible", false);
            compare(mixRows()[1], "Desk / Ocean calm");

            press(part("saveMix"));
            tryCompare(part("saveDialog"), "opened", true);
            type("Desk");
            keyClick(Qt.Key_Return);
            tryCompare(replace, "opened", true);
            keyClick(Qt.Key_Return);
            tryCompare(replace, "visible", false);
            compare(mixRows(), ["Night / Heavy rain \u00B7 Thunder", "Desk / Rain \u00B7 Fire crackle"]);
        }

        function test_saving_needs_a_channel_on_the_board() {
            openPage({ ondrel_channels_json: "[]" });
            compare(part("saveMix").enabled, false);
        }

        function test_renaming_refuses_a_name_in_use() {
            openPage();
            press(part("renameMix", rowNamed("Desk")));
            const dialog = part("renameDialog");
            tryCompare(dialog, "opened", true);
            const field = findChild(dialog.contentItem, "renameField");
            compare(field.text, "Desk");
            type("Night");
            compare(findChild(dialog.contentItem, "nameTaken").visible, true);
            compare(findChild(dialog.footer, "renameMixButton").enabled, false);
            keyClick(Qt.Key_Return);
            compare(dialog.opened, true, "Enter does nothing while the name is taken");
            field.selectAll();
            type("Late desk");
            compare(findChild(dialog.contentItem, "nameTaken").visible, false);
            keyClick(Qt.Key_Return);
            tryCompare(dialog, "visible", false);
            tryVerify(() => mixNames() === "Night,Late desk");
            compare(board.calls("store.writeText(ondrel_mixes_json").length, 1);
        }

        function mixNames() {
            return mixRows().map(r => r.split(" / ")[0]).join(",");
        }

        function test_deleting_can_be_undone_from_the_snackbar() {
            openPage();
            press(part("deleteMix", rowNamed("Night")));
            tryVerify(() => mixNames() === "Desk");
            const snackbar = part("snackbar");
            compare(snackbar.visible, true);
            compare(snackbar.text, "Deleted \u201CNight\u201D");
            compare(probe.name(snackbar), "Deleted \u201CNight\u201D");
            press(part("snackbarAction"));
            tryVerify(() => mixNames() === "Night,Desk");
            compare(snackbar.visible, false);
            compare(savedText("ondrel_mixes_json"), savedBoard.ondrel_mixes_json);
        }

        function test_the_snackbar_goes_by_itself() {
            openPage();
            const snackbar = part("snackbar");
            snackbar.timeout = 200;
            press(part("deleteMix", rowNamed("Desk")));
            compare(snackbar.visible, true);
            tryCompare(snackbar, "visible", false, 2000);
            compare(mixRows().length, 1);
        }

        // ---------------------------------------------------------------------------------
        // Master volume and playback

        function test_the_master_volume_slider() {
            openPage();
            board.clearLog();
            const slider = part("masterVolume");
            compare(slider.value, 1);
            compare(part("masterVolumeText").text, "100 %");
            compare(probe.name(slider), "Master volume");
            slider.valueRequested(0.42);
            tryCompare(part("masterVolumeText"), "text", "42 %");
            compare(slider.value, 0.42);
            compare(board.calls("mix.setMasterVolume"), ["mix.setMasterVolume(0.42)"]);
            compare(board.savedInt("ondrel_master_volume"), 420);
            compare(board.channels().map(c => c.volume), [0.6, 0.35, 0.0]);
            // The keyboard moves it too.
            slider.forceActiveFocus();
            keyClick(Qt.Key_Left);
            tryVerify(() => board.savedInt("ondrel_master_volume") < 420);
        }

        function test_playback_switches_data() {
            return [
                { tag: "keep playing", row: "keepPlaying", key: "ondrel_keep_playing",
                  before: false, after: 1, mixCalls: [] },
                { tag: "vary the sounds", row: "varySounds", key: "ondrel_vary_sounds",
                  before: true, after: 0, mixCalls: ["mix.setVariation(false)"] },
            ];
        }

        function test_playback_switches(data) {
            openPage();
            board.clearLog();
            const row = part(data.row);
            compare(row.checked, data.before);
            row.forceActiveFocus();
            keyClick(Qt.Key_Space);
            tryCompare(row, "checked", !data.before);
            compare(board.savedInt(data.key), data.after);
            compare(board.calls("mix."), data.mixCalls);
        }

        function test_vary_switch_shows_what_was_saved() {
            openPage({ ondrel_vary_sounds: 0, ondrel_keep_playing: 1 });
            compare(part("varySounds").checked, false);
            compare(part("keepPlaying").checked, true);
        }

        // ---------------------------------------------------------------------------------
        // Keys

        function test_escape_closes_a_dialog_then_the_page() {
            openPage();
            press(part("saveMix"));
            tryCompare(part("saveDialog"), "opened", true);
            keyClick(Qt.Key_Escape);
            tryCompare(part("saveDialog"), "visible", false);
            compare(stack.depth, 2);
            page.forceActiveFocus();
            keyClick(Qt.Key_Escape);
            tryCompare(stack, "depth", 1);
        }

        function test_ctrl_s_saves_the_current_mix() {
            openPage();
            page.forceActiveFocus();
            keyClick(Qt.Key_S, Qt.ControlModifier);
            tryCompare(part("saveDialog"), "opened", true);
        }

        // Tab reaches every control on the page, from the top down, then comes round.
        function test_tab_reaches_every_control() {
            openPage();
            page.forceActiveFocus();
            const visited = [];
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab);
                const name = probe.name(page.Window.activeFocusItem);
                if (visited.indexOf(name) >= 0)
                    break;
                visited.push(name);
            }
            compare(visited, [
                "Back",
                "Start sleep timer: 15 min", "Start sleep timer: 30 min",
                "Start sleep timer: 45 min", "Start sleep timer: 60 min",
                "Start sleep timer: 90 min", "Start sleep timer: 2 h",
                "Custom length in minutes", "Quit when the timer ends",
                "Save current mix\u2026",
                "Load mix: Night", "Rename mix: Night", "Delete mix: Night",
                "Load mix: Desk", "Rename mix: Desk", "Delete mix: Desk",
                "Master volume",
                "Keep playing when the window is closed", "Vary the sounds so they never repeat",
            ]);
        }
    }
}
