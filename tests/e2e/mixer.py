"""The program's screens as a person meets them: the board, the picker sheet, the library page.
Every control is found by the name a screen reader would speak."""

import re

from driver import Failure, check, wait_for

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
SEEDED_LABELS = [LABEL[s] for s in ["wind", "ocean", "rain", "thunder", "fire", "forest", "birds"]]

ADD = "Add channel"
LIBRARY = "Sound library (enable / disable)"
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


class Board:
    """The board screen: app-bar actions, one strip per channel (left to right)."""

    def __init__(self, ui):
        self.ui = ui

    def _by_x(self, nodes):
        return sorted(nodes, key=lambda n: self.ui.centre(n)[0])

    def labels(self):
        """The sound names on the strips, left to right."""
        texts = [n for n in self.ui.all() if n.name in LABELS and n.getRoleName() in
                 ("label", "static", "text")]
        return [n.name for n in self._by_x(texts)]

    def wait_labels(self, expected, timeout=10.0):
        seen = {}

        def matches():
            seen["labels"] = self.labels()
            return seen["labels"] == expected

        try:
            wait_for(f"the strips {expected}", matches, timeout)
        except Failure as failure:
            raise Failure(f"{failure}; the board shows {seen.get('labels')}") from None

    def sound_buttons(self):
        return self._by_x(self.ui.all("Sound", "push button"))

    def remove_buttons(self):
        return self._by_x(self.ui.all("Remove", "push button"))

    def sliders(self):
        return self._by_x(self.ui.all(role="slider"))

    def theme_button(self):
        found = [n for n in self.ui.all(role="push button") if n.name.startswith("Theme: ")]
        check(len(found) == 1, f"expected one theme action, found {[n.name for n in found]}")
        return found[0]

    def theme_name(self):
        return self.theme_button().name[len("Theme: "):]

    def wait_theme(self, name, timeout=10.0):
        wait_for(f"the theme {name}", lambda: self.theme_name() == name, timeout)
        # The theme-name line above the strips says the same.
        check(self.ui.all(name), f"the theme-name line does not read {name!r}")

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
            title = "Add sound"
        else:
            self.ui.act(self.sound_buttons()[channel_index], "Press")
            title = "Change sound"
        self.ui.one(title)
        return Picker(self.ui)

    def open_library(self):
        self.ui.press(LIBRARY, "push button")
        self.ui.one("Sound library")
        return Library(self.ui)


class _Sheet:
    search_name = None
    count_suffix = None

    def __init__(self, ui):
        self.ui = ui
        self.field = ui.one(self.search_name)

    def rows(self):
        return [n.name for n in self.ui.all(role="list item") if n.name in LABELS]

    def count_line(self):
        lines = [n.name for n in self.ui.all() if n.name.endswith(self.count_suffix)]
        check(len(lines) == 1, f"expected one count line, found {lines}")
        return lines[0]

    def search(self, text):
        self.ui.clear_field(self.field)
        self.ui.type_into(self.field, text)

    def find_row(self, label, scrolls=12):
        """The row for label, scrolling the list down with the mouse wheel until it shows."""
        for _ in range(scrolls):
            rows = [n for n in self.ui.all(label, "list item")]
            if rows:
                return rows[0]
            visible = self.ui.all(role="list item")
            check(visible, f"the list shows no rows while looking for {label!r}")
            self.ui.scroll(visible[-1], 5, 3)
        raise Failure(f"no row {label!r} after scrolling; rows seen: {self.rows()}")


class Picker(_Sheet):
    search_name = PICKER_SEARCH
    count_suffix = " available"

    def pick(self, label):
        row = self.find_row(label)
        self.ui.act(row, "Press")
        wait_for("the picker to close", lambda: not self.ui.all(PICKER_SEARCH), 10.0)

    def dismiss(self):
        self.ui.key("Escape")
        wait_for("the picker to close", lambda: not self.ui.all(PICKER_SEARCH), 10.0)


class Library(_Sheet):
    search_name = LIBRARY_SEARCH
    count_suffix = " sounds \u00b7 disabled sounds stay off the board pickers"

    def switch(self, label):
        for _ in range(12):
            found = [n for n in self.ui.all(label) if n.getRoleName() != "list item"]
            if found:
                return found[0]
            visible = self.ui.all(role="list item")
            self.ui.scroll(visible[-1], 5, 3)
        raise Failure(f"no switch {label!r} in the library")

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
        wait_for("the library to close", lambda: not self.ui.all(LIBRARY_SEARCH), 10.0)
