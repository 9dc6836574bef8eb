"""The board as a person uses it: first start, adding, moving, removing, themes, the library."""

from driver import Sandbox, check, rms, wait_for
from mixer import (LABELS, SEEDED_LABELS, SEEDED_SOUNDS, THEMES, channel_text,
                   open_board, parse_channel_text, start_board)
from scenarios import scenario


def saved_after_pending(sandbox, board):
    """What the store holds once the program has handled and saved everything asked of it so
    far: a theme change asked after it is saved only after it (a sleep would be too short on a
    busy machine, and a fault would go unseen)."""
    theme = sandbox.store.read().get("ondrel_theme_index", 0)
    board.cycle_theme()
    sandbox.store.wait_value("ondrel_theme_index", (theme + 1) % len(THEMES))
    values = sandbox.store.read()
    values["ondrel_theme_index"] = theme
    return values


@scenario
def first_start(binary, keep):
    with Sandbox(binary, keep) as sandbox:
        # At the size it opens at: enlarging the window would save its size.
        app = sandbox.start()
        app.wait_window()
        board = open_board(app, enlarge=False)
        board.wait_labels(SEEDED_LABELS)
        check(board.theme_name() == "Walnut", f"first theme is {board.theme_name()}")
        values = [board.ui.value(s) for s in board.sliders()]
        check(values == [0.0] * 7, f"seeded sliders stand at {values}")

        played = app.capture_for(1.5)
        check(rms(played) == 0.0, f"seven silent channels play sound (rms {rms(played):.2e})")
        check(not sandbox.store.exists(), "starting wrote the preferences file")

        status = app.close()
        check(status == 0, f"closing the window ended the program with status {status}")
        check(not sandbox.store.exists(), "closing without a change wrote the preferences file")


@scenario
def add_channel(binary, keep):
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        before = app.audio_bytes()

        picker = board.open_picker()
        picker.wait_rows(LABELS)
        picker.pick("Rain")

        board.wait_labels(SEEDED_LABELS + ["Rain"])
        check(board.ui.value(board.sliders()[-1]) == 0.35, "the new channel's slider is not 0.35")
        app.wait_sound(before)
        sandbox.store.wait_value("ondrel_theme_index", 0)
        parse_channel_text(sandbox.store.read()["ondrel_channels_json"],
                           [(s, "0.0") for s in SEEDED_SOUNDS] + [("rain", "0.35")])
        check("ondrel_disabled_sound_ids_json" not in sandbox.store.read(),
              "adding a channel saved the switched-off list")


@scenario
def board_edits(binary, keep):
    """Each change is saved at once, as exactly the text it must be."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        board.open_picker().pick("Rain")
        board.wait_labels(SEEDED_LABELS + ["Rain"])
        saved = lambda: sandbox.store.read()["ondrel_channels_json"]  # noqa: E731
        volumes = ["0.0"] * 7 + ["0.35"]
        wait_for("the new board to be saved", lambda: saved().count('"id"') == 8)
        ids = parse_channel_text(saved(), list(zip(SEEDED_SOUNDS + ["rain"], volumes)))
        sounds = SEEDED_SOUNDS + ["rain"]

        def expect_board():
            text = channel_text(list(zip(ids, sounds, volumes)))
            sandbox.store.wait_value("ondrel_channels_json", text)

        # Slider moves through the accessible value, as assistive technology makes them.
        for index, value, text in [(0, 0.5, "0.5"), (1, 1.0, "1.0"), (3, 0.001, "0.001"),
                                   (4, 5e-7, "5e-7"), (5, 0.1 + 0.2, "0.30000000000000004"),
                                   (7, 0.0, "0.0")]:
            board.set_volume(index, value)
            volumes[index] = text
            expect_board()
            check(board.ui.value(board.sliders()[index]) == value,
                  f"slider {index} does not stand at {value}")

        # Wind at 0.5 and ocean at full play; 0.001 and 5e-7 are at or below the audible threshold.
        app.wait_sound(app.audio_bytes())
        for index in (0, 1, 5):
            board.set_volume(index, 0.0)
            volumes[index] = "0.0"
        expect_board()
        app.wait_silence()

        board.remove(2)  # rain of the seeded board
        del ids[2], sounds[2], volumes[2]
        expect_board()
        board.wait_labels([label for i, label in enumerate(SEEDED_LABELS + ["Rain"]) if i != 2])

        for index, name in [(1, "Oak"), (2, "Fabric"), (3, "Night"), (0, "Walnut")]:
            board.cycle_theme()
            board.wait_theme(name)
            sandbox.store.wait_value("ondrel_theme_index", index)
            expect_board()


@scenario
def remove_down_to_one(binary, keep):
    """The last channel cannot be removed: a screen reader is told its button is disabled and
    offered nothing to do with it, and a click does nothing."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        for remaining in range(6, 0, -1):
            check(all(board.ui.enabled(b) for b in board.remove_buttons()),
                  f"a remove button is disabled with {remaining + 1} channels")
            board.remove(0)
            board.wait_labels(SEEDED_LABELS[7 - remaining:])
        last = board.remove_buttons()
        check(len(last) == 1, f"{len(last)} remove buttons for one channel")
        wait_for("the only remove button to be disabled", lambda: not board.ui.enabled(last[0]))
        check(board.ui.enabled(board.sound_buttons()[0]), "the sound button is disabled")
        wait_for("the board of one channel to be saved", lambda: sandbox.store.read()[
            "ondrel_channels_json"].count('"id"') == 1)
        parse_channel_text(sandbox.store.read()["ondrel_channels_json"], [("birds", "0.0")])
        before = sandbox.store.read()
        check(board.ui.actions(last[0]) == [], "the disabled remove button offers actions")
        board.ui.click(last[0])
        after = saved_after_pending(sandbox, board)
        board.wait_labels(["Birdsong loop"])
        check(after == before, "pressing the only remove button saved")


@scenario
def library_switches(binary, keep):
    """Switching sounds off and on saves the sorted list; the picker leaves them out."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        key = "ondrel_disabled_sound_ids_json"
        library = board.open_library()
        library.set_enabled("Fire crackle", False)
        sandbox.store.wait_value(key, '["fire"]')
        library.set_enabled("Birdsong loop", False)
        sandbox.store.wait_value(key, '["birds","fire"]')
        library.wait_rows(LABELS)  # switched-off sounds keep their rows
        check("ondrel_channels_json" not in sandbox.store.read(), "switching saved the board")
        library.back()

        picker = board.open_picker()
        picker.wait_rows([x for x in LABELS if x not in ("Fire crackle", "Birdsong loop")])
        picker.search("fire")
        picker.wait_rows(["Fire snap"])
        picker.dismiss()
        board.wait_labels(SEEDED_LABELS)  # the switched-off sounds go on being on the board

        library = board.open_library()
        library.set_enabled("Fire crackle", True)
        sandbox.store.wait_value(key, '["birds"]')
        library.set_enabled("Steam", False)
        sandbox.store.wait_value(key, '["birds","steam"]')
        library.search("zzz")  # Enable all covers sounds the search hides
        library.wait_rows([])
        library.enable_all()
        sandbox.store.wait_value(key, "[]")
        library.search("")
        wait_for("Birdsong loop switched on",
                 lambda: board.ui.checked(library.switch("Birdsong loop")))


@scenario
def change_sound(binary, keep):
    """A strip's sound button gives that channel another sound and adds none; picking the sound
    it already has changes nothing."""
    with Sandbox(binary, keep) as sandbox:
        app, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)
        board.set_volume(1, 0.5)  # ocean, so that the board is saved and its ids known
        volumes = ["0.0", "0.5", "0.0", "0.0", "0.0", "0.0", "0.0"]
        wait_for("the board to be saved", lambda: sandbox.store.exists() and '"volume":0.5'
                 in sandbox.store.read().get("ondrel_channels_json", ""))
        ids = parse_channel_text(sandbox.store.read()["ondrel_channels_json"],
                                 list(zip(SEEDED_SOUNDS, volumes)))
        sounds = list(SEEDED_SOUNDS)

        board.open_picker(1).pick("Cave drip")
        sounds[1] = "cave_drip"
        board.wait_labels(["Wind", "Cave drip"] + SEEDED_LABELS[2:])
        sandbox.store.wait_value("ondrel_channels_json",
                                 channel_text(list(zip(ids, sounds, volumes))))
        check(board.ui.value(board.sliders()[1]) == 0.5, "changing the sound moved the slider")
        app.wait_sound(app.audio_bytes())  # the channel goes on playing with its new sound

        before = sandbox.store.read()
        board.open_picker(1).pick("Cave drip")
        after = saved_after_pending(sandbox, board)
        board.wait_labels(["Wind", "Cave drip"] + SEEDED_LABELS[2:])
        check(after == before, "picking the channel's own sound saved")
