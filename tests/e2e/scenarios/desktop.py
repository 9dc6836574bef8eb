"""The program as a desktop citizen: what a screen reader is told, what the keyboard reaches,
and a window that keeps its size."""

import json

from driver import Sandbox, XServer, check, wait_equal, wait_for, xdotool
from mixer import ADD, LABEL, LABELS, LIBRARY, MIXES, Library, Picker, open_board
from scenarios import scenario
from scenarios.preferences import ID_A, ID_B, channel, channels, store

ID_C = "3e9d1b7a-6c2f-4a8e-b5d1-9f0c2e4a7b13"
# Two channels share a sound: a screen reader must still tell them apart.
DUPLICATES_BOARD = store(ondrel_channels_json=channels(
    channel("wind", 0.5, ID_A), channel("rain", 0.0, ID_B), channel("wind", 0.2, ID_C)))
STRIP_NAMES = ["Wind (channel 1)", "Rain", "Wind (channel 3)"]
BOARD_CONTROLS = [MIXES, "Change theme: Walnut", "Open sound library", "Add channel"] + [
    f"{what}{name}" for name in STRIP_NAMES
    for what in ("Change sound: ", "Volume: ", "Remove channel: ")]
ACTIONABLE_ROLES = {"push button", "slider", "check box", "list item", "text", "entry"}
NO_MATCH = "No sounds match. Clear search or enable more in Sound library."
LIBRARY_COUNT = "21 sounds \u00b7 disabled sounds stay off the board pickers"
WINDOW_KEY = "velkin_window_size_json"


def start_restored(sandbox, content, enlarge=True):
    sandbox.store.write_raw(content)
    app = sandbox.start()
    app.wait_window()
    return app, open_board(app, enlarge)


def controls(ui):
    """The names of the showing controls a person can act on, in tree order."""
    return [n.name for n in ui.all() if n.getRoleName() in ACTIONABLE_ROLES]


def texts(ui, role="label"):
    return [n.name for n in ui.all(role=role)]


def check_unique(names, where):
    check(all(names), f"{where}: a control without a name in {names}")
    repeated = sorted({n for n in names if names.count(n) > 1})
    check(not repeated, f"{where}: controls share the names {repeated}")


@scenario
def accessibility_tree(binary, keep):
    """Every control is named after what it acts on, uniquely, with its enabled state; every
    text a sighted user reads is there too, word for word."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_restored(sandbox, DUPLICATES_BOARD)
        ui = board.ui
        wait_equal("the board's controls", lambda: controls(ui), BOARD_CONTROLS)
        check(all(ui.enabled(n) for n in ui.all() if n.name in BOARD_CONTROLS),
              "a control of a board of three channels is disabled")
        check(texts(ui, "heading") == ["Velkin Mixer"], f"headings {texts(ui, 'heading')}")
        check(texts(ui) == ["Walnut", "Wind", "Rain", "Wind"], f"board texts {texts(ui)}")
        # The tooltips stay what they were, as descriptions.
        sound = ui.one("Change sound: Rain", "push button")
        check(sound.description == "Sound", f"the sound button's tooltip is {sound.description!r}")
        check(ui.one("Open sound library").description == "Sound library (enable / disable)",
              "the library action lost its tooltip")
        check(ui.one(MIXES).description == "Mixes and timer", "the mixes action has no tooltip")

        # Names follow the board: a channel that no longer shares its sound loses its place.
        board.remove(2)
        wait_equal("the strips renamed", lambda: controls(ui)[4:],
                   [f"{what}{name}" for name in ("Wind", "Rain")
                    for what in ("Change sound: ", "Volume: ", "Remove channel: ")])

        picker = board.open_picker()
        check(texts(ui, "heading")[-1] == "Add sound", f"headings {texts(ui, 'heading')}")
        wait_equal("the picker's count line", picker.count_line, "21 available")
        picker.wait_rows(LABELS)
        rows = [n for n in ui.all(role="list item") if n.name in LABELS]
        check(rows[0].description == "wind.wav", f"the first row's file is {rows[0].description!r}")
        check_unique(controls(ui), "the picker")
        picker.search("ogg")
        wait_equal("no match", picker.count_line, "0 available")
        check(NO_MATCH in texts(ui), f"the empty-list text is not read out: {texts(ui)}")
        picker.dismiss()

        library = board.open_library()
        wait_equal("the library's count line", library.count_line, LIBRARY_COUNT)
        library.wait_rows(LABELS)
        check(texts(ui, "heading")[-1] == "Sound library", f"headings {texts(ui, 'heading')}")
        library.set_enabled("Steam", False)
        check(library.switch("Steam").description == "steam.ogg", "the row's file is not read")
        check_unique(controls(ui), "the library")
        library.back()

        # The mixes page: every control named, each name once.
        ui.press(MIXES, "push button")
        ui.one("Start sleep timer: 15 min", "push button")
        check(texts(ui, "heading")[-5:] == ["Mixes and timer", "Sleep timer", "Mixes",
                                           "Master volume", "Playback"],
              f"headings {texts(ui, 'heading')}")
        check_unique(controls(ui), "the mixes page")
        check(ui.one("Quit when the timer ends", "check box").description.startswith("Instead"),
              "a switch's second line is not read")


def press_keys(app, *keys):
    xdotool(app.display, "key", "--window", str(app.window_id), *keys)


def focused_name(ui):
    node = ui.focused()
    return node.name if node is not None else None


def tab_through(app, ui, count, key="Tab"):
    """Presses key `count` times; gives the name of the focused control after each press."""
    names = []
    for _ in range(count):
        before = focused_name(ui)
        press_keys(app, key)
        wait_for(f"{key} to move the focus from {before!r}",
                 lambda: focused_name(ui) not in (None, before), 5.0)
        names.append(focused_name(ui))
    return names


def focus(ui, name):
    """Moves the focus to a control the way a screen reader does."""
    ui.act(ui.one(name), "SetFocus")
    wait_equal(f"the focus on {name!r}", lambda: focused_name(ui), name, 5.0)


@scenario
def keyboard(binary, keep):
    """Tab and Shift+Tab reach every control in order, arrows move a slider, Enter and Space
    press, Escape closes the sheet and the library page."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_restored(sandbox, DUPLICATES_BOARD)
        ui = board.ui
        wait_equal("the board's controls", lambda: controls(ui), BOARD_CONTROLS)
        app.take_keyboard()

        order = tab_through(app, ui, len(BOARD_CONTROLS) + 1)
        check(order == BOARD_CONTROLS + BOARD_CONTROLS[:1], f"Tab goes {order}")
        back = tab_through(app, ui, 2, "shift+Tab")
        check(back == BOARD_CONTROLS[-1:] + BOARD_CONTROLS[-2:-1], f"Shift+Tab goes {back}")

        # The arrows move the focused slider; each step is saved like a drag.
        focus(ui, "Volume: Wind (channel 1)")
        slider = ui.focused()
        press_keys(app, "Up")
        wait_for("the slider to go up", lambda: ui.value(slider) > 0.5 + 1e-9, 10.0)
        raised = ui.value(slider)
        press_keys(app, "Down", "Down")
        wait_for("the slider to go down", lambda: ui.value(slider) < raised - 0.15, 10.0)
        wait_for("the volume to be saved", lambda: f'"id":"{ID_A}","soundId":"wind","volume":'
                 f'{ui.value(slider)!r}' in sandbox.store.read().get("ondrel_channels_json", ""))

        # Enter on "Add channel" opens the picker at its search field; Tab goes to the list,
        # the arrows along it, Enter picks.
        focus(ui, ADD)
        press_keys(app, "Return")
        picker = Picker(ui)
        wait_equal("the focus in the picker's search", lambda: focused_name(ui),
                   picker.search_name)
        check(tab_through(app, ui, 1) == ["Wind"], "Tab does not lead to the first row")
        press_keys(app, "Down")
        wait_equal("the second row", lambda: focused_name(ui), LABEL["wind_gust"], 5.0)
        press_keys(app, "Return")
        picker.wait_closed("picker")
        board.wait_labels(["Wind", "Rain", "Wind", "Wind gust"])

        # Space opens it too, and Escape closes it with nothing picked.
        focus(ui, ADD)
        press_keys(app, "space")
        Picker(ui)
        press_keys(app, "Escape")
        picker.wait_closed("picker")
        board.wait_labels(["Wind", "Rain", "Wind", "Wind gust"])

        # The library: Space and Enter flip the focused row; Escape goes back to the board.
        focus(ui, LIBRARY)
        press_keys(app, "Return")
        library = Library(ui)
        wait_equal("the focus in the library's search", lambda: focused_name(ui),
                   library.search_name)
        check(tab_through(app, ui, 2) == ["Enable all", "Wind"], "the library's Tab order")
        press_keys(app, "space")
        sandbox.store.wait_value("ondrel_disabled_sound_ids_json", '["wind"]')
        press_keys(app, "Down", "Return")
        sandbox.store.wait_value("ondrel_disabled_sound_ids_json", '["wind","wind_gust"]')
        check(not ui.checked(library.switch("Wind gust")), "the row does not show its switch off")
        press_keys(app, "Escape")
        library.wait_closed("library")

        # Enter on the mixes action opens its page; Tab goes through its controls from the
        # top, and Escape goes back.
        focus(ui, MIXES)
        press_keys(app, "Return")
        ui.one("Start sleep timer: 15 min", "push button")
        order = tab_through(app, ui, 3)
        check(order == ["Back", "Start sleep timer: 15 min", "Start sleep timer: 30 min"],
              f"the mixes page's Tab order: {order}")
        press_keys(app, "Return")
        wait_for("the timer to run", lambda: ui.all("Add to sleep timer: 15 min"), 10.0)
        press_keys(app, "Escape")
        wait_for("the page to close", lambda: not ui.all("Add to sleep timer: 15 min"), 10.0)


@scenario
def window_size(binary, keep):
    """The window can be resized down to a sensible minimum and starts again at the size it was
    left at, saved under a key of its own beside the board's untouched ones."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_restored(sandbox, DUPLICATES_BOARD, enlarge=False)
        board.wait_labels(["Wind", "Rain", "Wind"])
        hints = app.x_property("WM_NORMAL_HINTS")
        check("minimum size: 360 by 480" in hints, f"no minimum for window managers: {hints}")
        check(app.size() == (420, 860), f"a first start opens at {app.size()}")
        board_texts = {k: v for k, v in sandbox.store.read().items()}

        app.resize(700, 900)
        sandbox.store.wait_value(WINDOW_KEY, '{"height":900,"width":700}')
        saved = sandbox.store.read()
        del saved[WINDOW_KEY]
        check(saved == board_texts, f"saving the size changed the board's settings: {saved}")
        check(app.close() == 0, "the program did not end cleanly")

        before = sandbox.store.read_raw()
        app = sandbox.start()
        app.wait_window()
        check(app.size() == (700, 900), f"the window came back at {app.size()}")
        board = open_board(app, enlarge=False)
        board.wait_labels(["Wind", "Rain", "Wind"])
        check(sandbox.store.read_raw() == before, "starting rewrote the preferences file")

        # A size the screen cannot hold is made to fit, with room for a title bar (the screen
        # here is 1400 x 2800).
        check(app.close() == 0, "the program did not end cleanly")
        values = sandbox.store.read()
        values[WINDOW_KEY] = '{"height":9000,"width":9000}'
        sandbox.store.write_raw(json.dumps(values))
        app = sandbox.start()
        app.wait_window()
        wait_for("the window to fit the screen", lambda: app.size() == (1400, 2752), 10.0)
        check(app.close() == 0, "the program did not end cleanly")

        # On a 1366 x 768 laptop a first start opens low enough for the whole board, its
        # remove buttons included, and as narrow as the window goes.
        sandbox.x.stop()
        sandbox.x = XServer("1366x768x24")
        sandbox.store.write_raw(DUPLICATES_BOARD)
        app = sandbox.start()
        app.wait_window()
        wait_equal("the first size on a small screen", app.size, (360, 720))
        board = open_board(app, enlarge=False)
        removes = board.remove_buttons()
        lowest = max(board.ui.centre(n)[1] for n in removes)
        check(len(removes) == 3 and lowest + 20 <= 768,
              f"the remove buttons reach down to {lowest} on a screen 768 high")
