"""Quitting and starting again brings back the board, the theme and the switched-off sounds."""

import os

from driver import Sandbox, check, wait_for
from mixer import (LABELS, SEEDED_LABELS, SEEDED_SOUNDS, channel_text, parse_channel_text,
                   start_board)
from scenarios import scenario


def build_board(sandbox, board):
    """Adds a channel, moves a slider, removes a channel, cycles the theme twice and switches
    two sounds off; returns the texts the store must hold afterwards."""
    board.open_picker().pick("Heavy rain")
    board.wait_labels(SEEDED_LABELS + ["Heavy rain"])
    board.set_volume(1, 0.75)
    board.remove(3)  # thunder
    labels = [label for i, label in enumerate(SEEDED_LABELS + ["Heavy rain"]) if i != 3]
    board.wait_labels(labels)
    board.cycle_theme()
    board.wait_theme("Oak")
    board.cycle_theme()
    board.wait_theme("Fabric")
    library = board.open_library()
    library.set_enabled("Steam", False)
    library.set_enabled("Cave drip", False)
    library.back()

    sounds = ["wind", "ocean", "rain", "fire", "forest", "birds", "rain_heavy"]
    volumes = ["0.0", "0.75", "0.0", "0.0", "0.0", "0.0", "0.35"]
    sandbox.store.wait_value("ondrel_disabled_sound_ids_json", '["cave_drip","steam"]')
    sandbox.store.wait_value("ondrel_theme_index", 2)
    wait_for("the board to be saved",
             lambda: sandbox.store.read()["ondrel_channels_json"].count('"id"') == 7)
    ids = parse_channel_text(sandbox.store.read()["ondrel_channels_json"],
                             list(zip(sounds, volumes)))
    return labels, channel_text(list(zip(ids, sounds, volumes)))


def check_restored(sandbox, app, board, labels, text):
    board.wait_labels(labels)
    check(board.theme_name() == "Fabric", f"restored theme is {board.theme_name()}")
    values = [board.ui.value(s) for s in board.sliders()]
    check(values == [0.0, 0.75, 0.0, 0.0, 0.0, 0.0, 0.35], f"restored sliders: {values}")
    app.wait_sound(0)  # the two audible channels play again
    picker = board.open_picker()
    picker.wait_rows([x for x in LABELS if x not in ("Steam", "Cave drip")])
    picker.dismiss()
    library = board.open_library()
    for label in ("Steam", "Cave drip", "Rain", "Wind"):
        on = board.ui.checked(library.switch(label))
        check(on == (label not in ("Steam", "Cave drip")), f"{label} is restored {'on' if on else 'off'}")
    library.back()
    check(sandbox.store.read()["ondrel_channels_json"] == text, "starting changed the saved board")


@scenario
def quit_and_restart(binary, keep):
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        labels, text = build_board(sandbox, board)
        saved = sandbox.store.read_raw()
        status = app.close()
        check(status == 0, f"closing the window ended the program with status {status}")
        check(sandbox.store.read_raw() == saved, "quitting changed the preferences file")
        mode = os.stat(sandbox.store.path).st_mode & 0o777
        check(mode == 0o600, f"the preferences file has mode {mode:o}")

        app, board = start_board(sandbox)
        check_restored(sandbox, app, board, labels, text)
        check(app.close() == 0, "the restored program did not end cleanly")
        # The file is all the program keeps: while it stays byte for byte the same, every later
        # start restores the same board, so one restart covers them all.
        check(sandbox.store.read_raw() == saved, "restarting changed the preferences file")
        kept = sorted(os.listdir(sandbox.config_home)), sandbox.store.files()
        check(kept == (["velkin-mixer"], ["preferences.json"]), f"the program keeps {kept}")


@scenario
def quit_right_after_change(binary, keep):
    """A change made just before the window closes is not lost."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        board.open_picker().pick("Steam")
        board.wait_labels(SEEDED_LABELS + ["Steam"])
        board.cycle_theme()
        status = app.close()
        check(status == 0, f"closing the window ended the program with status {status}")
        values = sandbox.store.read()
        check(values.get("ondrel_theme_index") == 1, f"saved theme index {values.get('ondrel_theme_index')}")
        parse_channel_text(values["ondrel_channels_json"],
                           [(s, "0.0") for s in SEEDED_SOUNDS] + [("steam", "0.35")])
