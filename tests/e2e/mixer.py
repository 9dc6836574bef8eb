"""The program's screens as a person meets them: the board, the picker sheet, the library page.
Every control is found by the name a screen reader would speak."""

import re

from driver import Failure, Ui, check, wait_equal, wait_for

# (id, label, file), in catalog order: the order the picker and the library list them in.
CATALOG = [
    ("wind", "Wind", "wind.wav"), ("wind_gust", "Wind gust", "wind_gust.wav"),
    ("wind_howl", "Wind howl", "wind_howl.wav"), ("wind_draft", "Draft", "wind_draft.wav"),
    ("wind_soft", "Soft wind", "wind_soft.wav"), ("ocean", "Ocean", "ocean.flac"),
    ("ocean_calm", "Ocean calm", "ocean_calm.flac"), ("ocean_surf", "Ocean surf", "ocean_surf.flac"),
    ("ocean_shore", "Shore waves", "ocean_shore.flac"), ("rain", "Rain", "rain.ogg"),
    ("rain_soft", "Light rain", "rain_soft.ogg"), ("rain_medium", "Medium rain", "rain_medium.ogg"),
    ("rain_heavy", "Heavy rain", "rain_heavy.ogg"), ("thunder", "Thunder", "thunder.mp3"),
    ("fire", "Fire crackle", "fire.ogg"), ("fire_snap", "Fire snap", "fire_snap.wav"),
    ("steam", "Steam", "steam.ogg"), ("forest", "Forest", "forest.mp3"),
    ("birds", "Birdsong loop", "birds.ogg"), ("birds_chirp", "Bird chirp", "birds_chirp.mp3"),
    ("cave_drip", "Cave drip", "cave_drip.flac"),
]
LABEL = {sound_id: label for sound_id, label, _ in CATALOG}
LABELS = [label for _, label, _ in CATALOG]
THEMES = ["Walnut", "Oak", "Fabric", "Night"]
SEEDED_SOUNDS = ["wind", "ocean", "rain", "thunder", "fire", "forest", "birds"]
SEEDED_LABELS = [LABEL[s] for s in SEEDED_SOUNDS]

ADD = "Add channel"
LIBRARY = "Open sound library"
MIXES = "Open mixes and timer"
THEME_PREFIX = "Change theme: "
SOUND_PREFIX = "Change sound: "
VOLUME_PREFIX = "Volume: "
REMOVE_PREFIX = "Remove channel: "
# A channel whose sound another channel has too is named with its place on the board.
PLACE_SUFFIX = re.compile(r" \(channel \d+\)$")
PICKER_SEARCH = "Search\u2026"
LIBRARY_SEARCH = "Search sounds\u2026"
UUID4 = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"


def channel_text(channels):
    """The saved channel list text for [(id, soundId, volume text)], as the program must write it."""
    return "[" + ",".join('{"id":"%s","soundId":"%s","volume":%s}' % c for c in channels) + "]"


def parse_channel_text(text, sounds_and_volumes):
    """Checks a saved channel list text against [(soundId, volume text)] and returns its ids."""
    pattern = "^" + re.escape("[") + re.escape(",").join(
        '\\{"id":"(%s)","soundId":"%s","volume":%s\\}' % (UUID4, re.escape(s), re.escape(v))
        for s, v in sounds_and_volumes) + re.escape("]") + "$"
    match = re.match(pattern, text)
    check(match, f"saved channel list {text!r} is not {sounds_and_volumes!r} in compact form")
    ids = list(match.groups())
    check(len(set(ids)) == len(ids), f"channel ids repeat: {ids}")
    return ids


# Tall enough for the picker and the library to show all 21 rows, wide enough for 15 strips.
WINDOW_SIZE = (1300, 2700)


def open_board(app, enlarge=True):
    """The board of a started program, its window enlarged so that every list fits."""
    if enlarge:
        app.resize(*WINDOW_SIZE)
    return Board(Ui(app))


def start_board(sandbox, binary=None):
    """Starts the program (a copy at `binary`, if given) and returns it with its board."""
    app = sandbox.start(binary)
    app.wait_window()
    return app, open_board(app)


class Board:
    """The board screen: app-bar actions, one strip per channel (left to right)."""

    def __init__(self, ui):
        self.ui = ui

    def _by_x(self, nodes):
        return sorted(nodes, key=lambda n: self.ui.centre(n)[0])

    def labels(self):
        """The sound names on the strips, left to right (each strip's slider is named after
        its sound)."""
        return [PLACE_SUFFIX.sub("", n.name[len(VOLUME_PREFIX):]) for n in self.sliders()]

    def wait_labels(self, expected, timeout=20.0):
        wait_equal(f"the strips {expected}", self.labels, expected, timeout,
                   shown="the board shows")

    # Strips scrolled out of the window are in the tree too, marked as not showing.
    def _strip_controls(self, role, prefix):
        return self._by_x([n for n in self.ui.all(role=role, showing_only=False)
                           if n.name.startswith(prefix)])

    def sound_buttons(self):
        return self._strip_controls("push button", SOUND_PREFIX)

    def remove_buttons(self):
        return self._strip_controls("push button", REMOVE_PREFIX)

    def sliders(self):
        return self._strip_controls("slider", VOLUME_PREFIX)

    def theme_button(self):
        found = [n for n in self.ui.all(role="push button") if n.name.startswith(THEME_PREFIX)]
        check(len(found) == 1, f"expected one theme action, found {[n.name for n in found]}")
        return found[0]

    def theme_name(self):
        return self.theme_button().name[len(THEME_PREFIX):]

    def save_problem(self):
        """What the board says about changes that cannot be kept (a screen reader meets it as
        an alert), or None while it says nothing."""
        found = [n.name for n in self.ui.all(role="alert")]
        check(len(found) <= 1, f"more than one alert: {found}")
        return found[0] if found else None

    def wait_save_problem(self, expected, timeout=20.0):
        wait_equal(f"the board to say {expected!r}", self.save_problem, expected, timeout,
                   shown="it says")

    def wait_theme(self, name, timeout=20.0):
        wait_for(f"the theme {name}", lambda: self.theme_name() == name, timeout)

    def cycle_theme(self):
        self.ui.act(self.theme_button(), "Press")

    def set_volume(self, index, value):
        sliders = self.sliders()
        check(index < len(sliders), f"no slider {index}: {len(sliders)} strips")
        self.ui.set_value(sliders[index], value)

    def remove(self, index):
        buttons = self.remove_buttons()
        check(index < len(buttons), f"no remove button {index}: {len(buttons)} strips")
        self.ui.act(buttons[index], "Press")

    def open_picker(self, channel_index=None):
        if channel_index is None:
            self.ui.press(ADD, "push button")
        else:
            self.ui.act(self.sound_buttons()[channel_index], "Press")
        return Picker(self.ui)

    def open_library(self):
        self.ui.press(LIBRARY, "push button")
        return Library(self.ui)


class _Sheet:
    """What the picker sheet and the library page share: a search field over a list of rows
    named after their sounds, and a count line above the list."""

    search_name = None
    row_role = None
    count_suffix = None

    def __init__(self, ui):
        self.ui = ui
        self.field = ui.one(self.search_name)

    def _row_nodes(self):
        nodes = [n for n in self.ui.all(role=self.row_role, showing_only=False)
                 if n.name in LABELS]
        return sorted(nodes, key=lambda n: self.ui.centre(n)[1])

    def count_line(self):
        """The count line as a screen reader reads it."""
        found = [n.name for n in self.ui.all(role="label") if n.name.endswith(self.count_suffix)]
        check(len(found) == 1, f"expected one count line, found {found}")
        return found[0]

    def rows(self):
        """Every row of the list, top to bottom (the enlarged window shows them all)."""
        return [n.name for n in self._row_nodes()]

    def wait_rows(self, expected, timeout=20.0):
        wait_equal(f"the list {expected}", self.rows, expected, timeout, interval=0.2,
                   shown="it lists")

    def search(self, text):
        self.ui.clear_field(self.field)
        self.ui.type_into(self.field, text)

    def find_row(self, label):
        rows = [n for n in self._row_nodes() if n.name == label]
        check(rows, f"no row {label!r}; the list holds {self.rows()}")
        return rows[0]

    def wait_closed(self, what, timeout=10.0):
        wait_for(f"the {what} to close", lambda: not self.ui.all(self.search_name), timeout)


class Picker(_Sheet):
    search_name = PICKER_SEARCH
    row_role = "list item"
    count_suffix = " available"

    def pick(self, label, wait=True):
        """Picks a sound; with wait=False returns as soon as the pick is made, while the
        sheet closes and the operation it starts is still running."""
        row = self.find_row(label)
        self.ui.act(row, "Press")
        if wait:
            self.wait_closed("picker")

    def dismiss(self):
        """Escape, again if the sheet stays open: in a full test run one press was lost and the
        sheet stayed open for good."""
        for _ in range(4):
            self.ui.key("Escape")
            try:
                self.wait_closed("picker", 2.5)
                return
            except Failure:
                pass
        self.wait_closed("picker")


class Library(_Sheet):
    search_name = LIBRARY_SEARCH
    # Each row is one check box: the sound's name, on or off.
    row_role = "check box"
    count_suffix = " sounds \u00b7 disabled sounds stay off the board pickers"

    def switch(self, label):
        found = self.ui.all(label, "check box", showing_only=False)
        check(found, f"no switch {label!r} in the library")
        return found[0]

    def set_enabled(self, label, enabled):
        node = self.switch(label)
        if self.ui.checked(node) != enabled:
            self.ui.act(node, "Toggle", "toggle", "Press")
        wait_for(f"{label!r} to show {'on' if enabled else 'off'}",
                 lambda: self.ui.checked(self.switch(label)) == enabled, 10.0)

    def enable_all(self):
        self.ui.press("Enable all", "push button")

    def back(self):
        self.ui.press("Back", "push button")
        self.wait_closed("library")
