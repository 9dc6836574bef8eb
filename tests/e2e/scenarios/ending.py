"""Ending the program right after a change keeps the change: closing the window and the
signals a logout (SIGTERM), a Ctrl+C (SIGINT) or a closing terminal (SIGHUP) sends all let
the change finish saving first, then end with status 0."""

import os
import signal

from driver import Failure, Sandbox, check
from mixer import SEEDED_LABELS, SEEDED_SOUNDS, parse_channel_text, start_board
from scenarios import scenario

ZERO = "0.0"


def change_volume(board):
    board.set_volume(1, 0.6)
    return [(s, "0.6" if i == 1 else ZERO) for i, s in enumerate(SEEDED_SOUNDS)]


def add_channel(board):
    # Not waiting for the sheet to close: the new channel's sound is still loading, and its
    # strip not yet on the board, when the program is told to end.
    board.open_picker().pick("Steam", wait=False)
    return [(s, ZERO) for s in SEEDED_SOUNDS] + [("steam", "0.35")]


def remove_channel(board):
    board.remove(3)
    return [(s, ZERO) for i, s in enumerate(SEEDED_SOUNDS) if i != 3]


def change_sound(board):
    board.open_picker(2).pick("Heavy rain", wait=False)
    return [("rain_heavy" if i == 2 else s, ZERO) for i, s in enumerate(SEEDED_SOUNDS)]


CHANGES = [change_volume, add_channel, remove_channel, change_sound]


def close_window(app):
    return app.close()


def by_signal(number):
    def end(app):
        return app.end_by(number)
    end.__name__ = signal.Signals(number).name
    return end


def end_right_after(sandbox, change, end):
    if sandbox.store.exists():
        os.remove(sandbox.store.path)  # each from the seeded board
    app, board = start_board(sandbox)
    board.wait_labels(SEEDED_LABELS)
    expected = change(board)
    status = end(app)
    check(status == 0, f"the program ended with status {status}; stderr:\n{app.stderr()}")
    check(sandbox.store.exists(), "nothing was saved")
    parse_channel_text(sandbox.store.read()["ondrel_channels_json"], expected)


def run_endings(binary, keep, endings):
    """Every change with every ending; all that went wrong is reported at once."""
    failures = []
    with Sandbox(binary, keep) as sandbox:
        for end in endings:
            for change in CHANGES:
                try:
                    end_right_after(sandbox, change, end)
                except Failure as failure:
                    failures.append(f"{change.__name__} then {end.__name__}: {failure}")
    check(not failures, "\n".join(failures))


@scenario
def end_after_change_close_and_term(binary, keep):
    run_endings(binary, keep, [close_window, by_signal(signal.SIGTERM)])


@scenario
def end_after_change_int_and_hup(binary, keep):
    run_endings(binary, keep, [by_signal(signal.SIGINT), by_signal(signal.SIGHUP)])
