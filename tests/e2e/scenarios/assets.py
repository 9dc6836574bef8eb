"""A sound file that the board needs but cannot be loaded stops the start with a message; files
the board does not use are never looked at."""

import os
import shutil
import time

from driver import Failure, Sandbox, check
from mixer import SEEDED_LABELS, start_board
from scenarios import scenario
from scenarios.preferences import channel, channels, store

AUDIO = os.path.join("assets", "audio")


def missing(path):
    os.remove(path)


def empty(path):
    open(path, "wb").close()


def garbage(path):
    with open(path, "wb") as f:
        f.write(b"this is not a sound file\n" * 200)


def header_only(path):
    with open(path, "r+b") as f:
        f.truncate(40)


# (file, what is done to it, saved board or None for the seeded board)
BROKEN = [
    ("rain.ogg", missing, None),
    ("forest.mp3", empty, None),
    ("ocean.flac", garbage, None),
    ("wind.wav", header_only, None),
    ("birds.ogg", garbage, None),
    ("steam.ogg", missing, channels(channel("steam", 0.5))),
    ("cave_drip.flac", header_only, channels(channel("cave_drip", 0.0))),
    ("fire_snap.wav", garbage, channels(channel("fire_snap", 0.2))),
]

# Damage the board never meets: the program starts as usual.
HARMLESS = [
    ("audio/steam.ogg", missing),
    ("audio/cave_drip.flac", garbage),
    ("themes/theme_oak.png", missing),
    ("themes/theme_walnut.png", garbage),
]


def private_copy(sandbox, binary):
    """The program and a copy of its assets in a folder of their own (it finds assets beside
    its executable), so that one file can be damaged."""
    folder = os.path.join(sandbox.work, "app")
    shutil.copytree(os.path.join(os.path.dirname(binary), "assets"),
                    os.path.join(folder, "assets"))
    copy = os.path.join(folder, os.path.basename(binary))
    shutil.copy2(binary, copy)
    return folder, copy


def expect_failed_start(sandbox, binary, file_name, timeout=15.0):
    app = sandbox.start(binary)
    deadline = time.monotonic() + timeout
    while app.running():
        check(app.find_window() is None, f"with {file_name} broken the window still appeared")
        if time.monotonic() > deadline:
            raise Failure(f"with {file_name} broken the program still runs after {timeout:.0f} s; "
                          f"stderr:\n{app.stderr()}")
        time.sleep(0.05)
    status = app.process.returncode
    check(status != 0, f"with {file_name} broken the program ended with status 0")
    check(file_name in app.stderr(),
          f"with {file_name} broken standard error does not name it:\n{app.stderr()}")


@scenario
def broken_assets(binary, keep):
    failures = []
    for file_name, damage, board in BROKEN:
        with Sandbox(binary, keep) as sandbox:
            folder, copy = private_copy(sandbox, binary)
            damage(os.path.join(folder, AUDIO, file_name))
            if board is not None:
                sandbox.store.write_raw(store(ondrel_channels_json=board))
            try:
                expect_failed_start(sandbox, copy, file_name)
            except Failure as failure:
                failures.append(f"{file_name} ({damage.__name__}): {failure}")
    check(not failures, "\n".join(failures))


@scenario
def unused_broken_assets(binary, keep):
    with Sandbox(binary, keep) as sandbox:
        folder, copy = private_copy(sandbox, binary)
        for path, damage in HARMLESS:
            damage(os.path.join(folder, "assets", path))
        for theme in (0, 1):  # Walnut's image is garbage, Oak's is missing
            sandbox.store.write_raw(store(ondrel_theme_index=theme))
            app, board = start_board(sandbox, copy)
            board.wait_labels(SEEDED_LABELS)
            board.wait_theme(["Walnut", "Oak"][theme])
            check(app.running(), "the program ended")
            app.kill()
