"""The mixes-and-timer page as a person uses it: saved mixes, the sleep timer to its end, the
master volume from the page and from the desktop, and the mix playing on with the window
closed."""

import json
import math
import os
import re
import signal
import subprocess
import time

from driver import (FRAME_BYTES, RATE, SOUND_RMS, Failure, Sandbox, check, close_window,
                    read_samples, wait_for, xdotool)
from mixer import MIXES, open_board, parse_channel_text
from scenarios import scenario
from scenarios.media_controls import (PLAYER, ROOT, MediaPlayer, db, largest_step, levels,
                                      silence_begins)
from scenarios.sound_server import PulseServer

CHANNELS_KEY = "ondrel_channels_json"
MIXES_KEY = "ondrel_mixes_json"
ID_A = "0b8e5a2c-3f1d-4c6e-9a7b-5d2f8e1c4a90"
ID_B = "7c1f9e3a-2b4d-4e8f-a6c5-1d9b3e7f2a06"
# Quiet enough that the sum stays below the limiter: a halved master volume is 6 dB down.
BOARD = json.dumps([{"id": ID_A, "soundId": "rain", "volume": 0.4},
                    {"id": ID_B, "soundId": "fire", "volume": 0.25}], separators=(",", ":"))
# The steadiest sound alone, so that its level over the fade shows the fade's own.
RAIN_BOARD = json.dumps([{"id": ID_A, "soundId": "rain", "volume": 0.5},
                         {"id": ID_B, "soundId": "wind", "volume": 0.0}], separators=(",", ":"))
STORM = '{"name":"Storm","channels":[{"soundId":"rain_heavy","volume":0.5},' \
        '{"soundId":"thunder","volume":0.4}]}'
PROPOSED = "Rain \u00b7 Fire crackle"
BOARD_AS_MIX = '{"name":"%s","channels":[{"soundId":"rain","volume":0.4},' \
               '{"soundId":"fire","volume":0.25}]}'


def write_store(sandbox, board=BOARD, **values):
    sandbox.store.write_raw(json.dumps(dict({CHANNELS_KEY: board}, **values),
                                       separators=(",", ":")))


def open_page(ui):
    ui.press(MIXES, "push button")
    ui.one("Save current mix\u2026", "push button")


def back_to_board(ui):
    ui.press("Back", "push button")
    wait_for("the board again", lambda: not ui.all("Save current mix\u2026"), 10.0)


def answer_dialog(app, ui, field_name, text=None):
    """Types over the dialog's field (its text is selected when it opens), or leaves it as it
    is, and presses Enter."""
    field = ui.one(field_name)
    wait_for(f"{field_name!r} to take the focus", lambda: field.getState().contains(
        ui.pyatspi.STATE_FOCUSED), 10.0)
    if text is not None:
        ui.key("ctrl+a")
        xdotool(app.display, "type", "--delay", "20", text)
    ui.key("Return")
    wait_for("the dialog to close", lambda: not ui.all(field_name), 10.0)


@scenario
def mixes(binary, keep):
    """Save the board as a mix, load another, rename one, delete one and take it back."""
    with Sandbox(binary, keep) as sandbox:
        write_store(sandbox, **{MIXES_KEY: f"[{STORM}]"})
        app = sandbox.start()
        app.wait_window()
        board = open_board(app)
        ui = board.ui
        board.wait_labels(["Rain", "Fire crackle"])
        open_page(ui)
        check(ui.one("Load mix: Storm").description == "Heavy rain \u00b7 Thunder",
              "the mix's row does not read out its sounds")

        # Saved under the name it proposes: the sounds heard.
        ui.press("Save current mix\u2026", "push button")
        answer_dialog(app, ui, "Mix name")
        proposed = BOARD_AS_MIX % PROPOSED
        sandbox.store.wait_value(MIXES_KEY, f"[{STORM},{proposed}]")
        check(sandbox.store.read()[CHANNELS_KEY] == BOARD, "saving a mix changed the board")

        # Loading puts the mix on the board, with new channels, and plays it.
        start = app.audio_bytes()
        ui.press("Load mix: Storm", "push button")
        wait_for("the board saved as the mix",
                 lambda: '"soundId":"thunder"' in sandbox.store.read()[CHANNELS_KEY])
        ids = parse_channel_text(sandbox.store.read()[CHANNELS_KEY],
                                 [("rain_heavy", "0.5"), ("thunder", "0.4")])
        check(not {ID_A, ID_B} & set(ids), "a loaded channel kept an old channel's id")
        app.wait_sound(start)
        back_to_board(ui)
        board.wait_labels(["Heavy rain", "Thunder"])

        # Renamed in its place; deleted, and taken back from the snackbar.
        open_page(ui)
        ui.press(f"Rename mix: {PROPOSED}", "push button")
        answer_dialog(app, ui, f"New name for {PROPOSED}", "Evening")
        evening = BOARD_AS_MIX % "Evening"
        sandbox.store.wait_value(MIXES_KEY, f"[{STORM},{evening}]")
        ui.press("Delete mix: Storm", "push button")
        sandbox.store.wait_value(MIXES_KEY, f"[{evening}]")
        check(ui.all("Deleted \u201cStorm\u201d"), "the snackbar does not say what was deleted")
        ui.press("Undo", "push button")
        sandbox.store.wait_value(MIXES_KEY, f"[{STORM},{evening}]")
        wait_for("the row back", lambda: ui.all("Load mix: Storm"), 10.0)
        check(app.close() == 0, "the program did not end cleanly")
        check(sandbox.store.read()[MIXES_KEY] == f"[{STORM},{evening}]",
              "the mixes changed at the end")


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def mean_level(samples):
    return sum(levels(samples)) / 2


def volume_of(player):
    match = re.fullmatch(r"\(<([0-9.e+-]+)>,\)", player.get(PLAYER, "Volume"))
    check(match, "Volume is not a number")
    return float(match.group(1))


def set_volume(player, value):
    from gi.repository import GLib
    player._bus.call_sync("org.mpris.MediaPlayer2.velkin_mixer", "/org/mpris/MediaPlayer2",
                          "org.freedesktop.DBus.Properties", "Set",
                          GLib.Variant("(ssv)", (PLAYER, "Volume", GLib.Variant("d", value))),
                          None, 0, 20000, None)


class Recording:
    """What a private sound server's null sink plays, from its monitor, as float32 stereo at
    48 kHz: by the machine's clock, with silence while nothing plays."""

    def __init__(self, server, path):
        self.path = path
        self._file = open(path, "wb")
        self._process = subprocess.Popen(
            ["parec", "--device=null.monitor", "--format=float32le", "--rate=48000",
             "--channels=2", "--raw", "--latency-msec=10"], stdout=self._file,
            stderr=subprocess.DEVNULL, env=dict(os.environ, PULSE_SERVER=server.address))
        wait_for("the recording to begin", lambda: self.frames() > 0, 10.0)

    def frames(self):
        return os.path.getsize(self.path) // FRAME_BYTES

    def samples(self):
        return read_samples(self.path)

    def level_for(self, seconds, after=0.1):
        """The mean level of the `seconds` that follow `after` seconds from now."""
        start = self.frames() + int(after * RATE)
        wait_for("the recording to go on", lambda: self.frames() >= start + int(seconds * RATE),
                 seconds + after + 5)
        return mean_level(read_samples(self.path, start * FRAME_BYTES)[:2 * int(seconds * RATE)])

    def stop(self):
        self._process.terminate()
        self._process.wait(5)
        self._file.close()


def check_master_volume(sandbox, recording, ui, player):
    """The master volume from the page's slider, then from the desktop: the whole mix follows,
    every channel's volume and the saved board stay."""
    full = recording.level_for(2.0)
    check(full > SOUND_RMS, f"the board is not heard: {full}")
    slider = ui.one("Master volume", "slider")
    seen = len(player.changes())
    ui.set_value(slider, 0.5)
    sandbox.store.wait_value("ondrel_master_volume", 500)
    player.wait_change(seen, "'Volume': <0.5>")
    half = recording.level_for(2.0)
    check(abs(db(half / full) + 6.02) < 1.5, f"half the master volume is {db(half / full):+.1f} dB")
    check(abs(volume_of(player) - 0.5) < 1e-9, "MPRIS Volume is not the master volume")

    set_volume(player, 1.0)
    sandbox.store.wait_value("ondrel_master_volume", 1000)
    wait_for("the slider to follow", lambda: ui.value(slider) == 1.0, 10.0)
    back = recording.level_for(2.0)
    check(abs(db(back / full)) < 1.0, f"back at full, the mix is {db(back / full):+.1f} dB")
    check(sandbox.store.read()[CHANNELS_KEY] == RAIN_BOARD, "the master volume changed the board")
    print(f"figure: master volume 0.5 gives {db(half / full):+.2f} dB; back at 1.0 "
          f"{db(back / full):+.2f} dB", flush=True)
    return full


@scenario
def sleep_timer(binary, keep):
    """A one-minute timer: the mix fades out smoothly over its last half minute and the board
    pauses, its saved text unchanged; the desktop's play resumes it at full level. Meanwhile
    the master volume is moved from the page and from the desktop. Played on a private sound
    server and recorded from its null sink, which keeps the machine's time. Takes a little
    over a minute, the shortest length the timer has."""
    with Sandbox(binary, keep) as sandbox, PulseServer() as server:
        server.start()
        # Varied playback moves the level by a decibel or so from one place in the loop to
        # another; the fade's shape is measured against a level that holds still.
        write_store(sandbox, RAIN_BOARD, ondrel_vary_sounds=0)
        recording = Recording(server, os.path.join(sandbox.work, "recording.raw"))
        app = sandbox.start(audio_driver=None, extra_env={"PULSE_SERVER": server.address})
        app.wait_window()
        board = open_board(app, enlarge=False)
        player = MediaPlayer()
        try:
            run_sleep_timer(sandbox, app, board.ui, player, recording)
        finally:
            player.stop()
            recording.stop()


def run_sleep_timer(sandbox, app, ui, player, recording):
    open_page(ui)
    wait_for("the board to play", lambda: recording.level_for(0.25, 0) > SOUND_RMS, 20.0)
    ui.type_into(ui.one("Custom length in minutes"), "1")
    ui.press("Start sleep timer: custom length", "push button")
    started = time.monotonic()
    at_start = recording.frames()
    wait_for("the timer to run", lambda: ui.all("Add to sleep timer: 15 min"), 10.0)
    sandbox.store.wait_value("ondrel_sleep_timer_minutes", 1)

    full = check_master_volume(sandbox, recording, ui, player)
    check(time.monotonic() - started < 25, "the master volume took too long to check before "
                                           "the fade")
    saved = sandbox.store.read_raw()

    wait_for("the board to pause", lambda: player.status() == "Paused",
             60 - (time.monotonic() - started) + 10, interval=0.2)
    paused = time.monotonic() - started
    check(59.5 < paused < 62, f"the board paused {paused:.1f} s after the timer started")
    time.sleep(0.5)
    captured = recording.samples()
    silent_from = silence_begins(captured)
    check(sandbox.store.read_raw() == saved, "the timer's end changed the saved file")

    # Silent half a second before the end, after a fade of the half minute before.
    length = (silent_from - at_start) / RATE
    check(abs(length - 59.5) < 0.5, f"the mix fell silent {length:.2f} s after the timer started")
    fade_from = silent_from - int(29.5 * RATE)

    def level_at(seconds_into_fade):
        begin = fade_from + int(seconds_into_fade * RATE)
        return mean_level(captured[2 * begin:2 * (begin + RATE // 2)])

    before = level_at(-3)
    check(abs(db(before / full)) < 1.0, f"before the fade the mix is at {db(before / full):+.1f} dB")
    points = [(7.125, 0.75), (14.5, 0.5), (21.875, 0.25)]
    for seconds, gain in points:
        ratio = level_at(seconds) / before
        check(abs(ratio - gain) < 0.1, f"{seconds + 0.25:.1f} s into the fade the level is "
                                       f"{ratio:.2f}, not about {gain}")
    fade = captured[2 * fade_from:2 * silent_from]
    fade_step, own_step = largest_step(fade), largest_step(captured[2 * at_start:2 * fade_from])
    check(fade_step <= own_step, f"a click: a step of {fade_step:.4f} while fading, the mix's "
                                 f"own largest is {own_step:.4f}")
    last = rms(captured[2 * (silent_from - RATE // 10):2 * silent_from]) / before
    check(last < 0.01, f"the last 100 ms before silence are at {db(last):.1f} dB")
    print(f"figure: a 1-minute timer: silent {length:.2f} s after it started, paused after "
          f"{paused:.1f} s; a quarter, half and three quarters into the fade the level is "
          f"{', '.join(f'{level_at(s) / before:.3f}' for s, _ in points)}; largest step while "
          f"fading {fade_step:.4f}, in the mix {own_step:.4f}", flush=True)

    # Play from the desktop: the whole mix, at the level it had.
    player.call(PLAYER, "Play")
    player.wait_status("Playing")
    wait_for("the mix again", lambda: recording.level_for(0.25, 0) > SOUND_RMS, 10.0)
    resumed = recording.level_for(2.0)
    check(abs(db(resumed / full)) < 1.0, f"resumed at {db(resumed / full):+.1f} dB, not at full")
    check(app.close() == 0, "the program did not end cleanly")


@scenario
def keep_playing(binary, keep):
    """With keep-playing on, closing the window hides it and the mix plays on; the desktop's
    Raise brings it back, its Quit ends the program with everything saved; and SIGTERM ends a
    program whose window is hidden."""
    with Sandbox(binary, keep) as sandbox:
        write_store(sandbox)
        app = sandbox.start()
        app.wait_window()
        board = open_board(app, enlarge=False)
        ui = board.ui
        player = MediaPlayer()
        try:
            open_page(ui)
            switch = ui.one("Keep playing when the window is closed", "check box")
            check(not ui.checked(switch), "keep-playing is on at a first start")
            ui.act(switch, "Toggle", "toggle", "Press")
            sandbox.store.wait_value("ondrel_keep_playing", 1)
            back_to_board(ui)

            close_window(app.display, app.window_id)
            wait_for("the window to go", lambda: app.find_window() is None, 10.0)
            heard = mean_level(app.capture_for(1.0, app.audio_bytes() + RATE * FRAME_BYTES // 2))
            check(app.running(), "closing the window ended the program")
            check(heard > SOUND_RMS, f"the mix stopped with the window closed: {heard}")

            player.call(ROOT, "Raise")
            wait_for("the window back", lambda: app.find_window() is not None, 10.0)
            board.set_volume(0, 0.7)
            player.call(ROOT, "Quit")
            try:
                status = app.process.wait(20)
            except subprocess.TimeoutExpired:
                raise Failure("the program did not end within 20 s of Quit") from None
            check(status == 0, f"Quit ended the program with status {status}")
            saved = sandbox.store.read()
            check(f'"id":"{ID_A}","soundId":"rain","volume":0.7' in saved[CHANNELS_KEY],
                  f"the last change was not saved: {saved[CHANNELS_KEY]}")
        finally:
            player.stop()

        # Hidden, then ended by a logout's signal.
        app = sandbox.start()
        app.wait_window()
        close_window(app.display, app.window_id)
        wait_for("the window to go", lambda: app.find_window() is None, 10.0)
        check(app.running(), "closing the window ended the program")
        status = app.end_by(signal.SIGTERM)
        check(status == 0, f"SIGTERM ended the hidden program with status {status}")
