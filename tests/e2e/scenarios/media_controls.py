"""The whole mix from the desktop: the media-player interface on the session bus (called with
gdbus, watched with gdbus monitor, as a desktop shell would; the timed pause comes from a client
already on the bus), and the pause keys in the window."""

import json
import math
import os
import re
import subprocess
import threading

from driver import FRAME_BYTES, RATE, SOUND_RMS, Failure, Sandbox, check, read_samples, wait_for, xdotool
from mixer import open_board
from scenarios import scenario

BUS_NAME = "org.mpris.MediaPlayer2.velkin_mixer"
PATH = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"

# Rain and steam audible, wind silent: the mix the desktop sees is "Rain · Steam". At these
# volumes each audible channel gives about half the mix's power, so a channel that does not
# come back leaves it some 3 dB down.
CHANNELS = [("0b8e5a2c-3f1d-4c6e-9a7b-5d2f8e1c4a90", "rain", 0.7),
            ("7c1f9e3a-2b4d-4e8f-a6c5-1d9b3e7f2a06", "wind", 0.0),
            ("3d6a1b9e-8c2f-4a7d-b5e1-9f0c2d4e6a81", "steam", 0.8)]
TITLE = "Rain \u00b7 Steam"
TRACK = "/org/velkin_mixer/mix/rain/steam"

# Pause must reach silence within this long of the call being sent.
PAUSE_LIMIT_FRAMES = RATE // 10
# The fade to silence, with room for it to start within a block of the engine.
FADE_FRAMES = RATE // 100 + 64
# Resumed levels must match those before the pause this closely (the loops are seamless and
# steady, so one second at another point of the loop differs by far less).
LEVEL_TOLERANCE_DB = 1.0


def gdbus(*args, timeout=20):
    result = subprocess.run(["gdbus", *args], capture_output=True, text=True, timeout=timeout)
    check(result.returncode == 0, f"gdbus {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def bus_names():
    return gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                 "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames")


class MediaPlayer:
    """The program's media-player object as a desktop shell sees it."""

    def __init__(self):
        wait_for("the media player on the session bus", lambda: f"'{BUS_NAME}'" in bus_names())
        from gi.repository import Gio  # the D-Bus library gdbus is built on
        self._lines = []
        self._bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self._lock = threading.Lock()
        self._monitor = subprocess.Popen(
            ["gdbus", "monitor", "--session", "--dest", BUS_NAME, "--object-path", PATH],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        wait_for("gdbus monitor to watch the player",
                 lambda: any("is owned by" in line for line in self.lines()))

    def _read(self):
        for line in self._monitor.stdout:
            with self._lock:
                self._lines.append(line.rstrip("\n"))

    def lines(self):
        with self._lock:
            return list(self._lines)

    def stop(self):
        self._monitor.terminate()
        self._monitor.wait(5)

    def call(self, interface, method):
        gdbus("call", "--session", "--dest", BUS_NAME, "--object-path", PATH, "--method",
              f"{interface}.{method}")

    def call_connected(self, interface, method):
        """The call from a client already on the bus, as a desktop shell makes it: the time it
        takes reaches the program, not the start of a gdbus process."""
        from gi.repository import Gio
        self._bus.call_sync(BUS_NAME, PATH, interface, method, None, None,
                            Gio.DBusCallFlags.NONE, 20000, None)

    def get(self, interface, name):
        return gdbus("call", "--session", "--dest", BUS_NAME, "--object-path", PATH, "--method",
                     "org.freedesktop.DBus.Properties.Get", interface, name)

    def status(self):
        match = re.fullmatch(r"\(<'(\w+)'>,\)", self.get(PLAYER, "PlaybackStatus"))
        check(match, "PlaybackStatus is not a text")
        return match.group(1)

    def wait_status(self, expected):
        seen = {}

        def matches():
            seen["last"] = self.status()
            return seen["last"] == expected

        try:
            wait_for(f"PlaybackStatus {expected}", matches, 10.0)
        except Failure as failure:
            raise Failure(f"{failure}; it is {seen.get('last')}") from None

    def metadata(self):
        return parse_metadata(self.get(PLAYER, "Metadata"))

    def changes(self):
        """The player's PropertiesChanged signals so far, each as the text gdbus prints."""
        return [line for line in self.lines()
                if "PropertiesChanged" in line and f"'{PLAYER}'" in line]

    def wait_change(self, after, *texts):
        """Waits for a PropertiesChanged after the first `after` ones holding every text."""
        def found():
            return [c for c in self.changes()[after:] if all(t in c for t in texts)]

        wait_for(f"PropertiesChanged holding {texts}", found, 10.0)


def parse_metadata(text):
    """{'mpris:trackid': path, 'xesam:title': title} out of gdbus's printed a{sv}."""
    found = {}
    track = re.search(r"'mpris:trackid': <objectpath '([^']*)'>", text)
    if track:
        found["mpris:trackid"] = track.group(1)
    title = re.search(r"'xesam:title': <'([^']*)'>", text)
    if title:
        found["xesam:title"] = title.group(1)
    return found


# ---------------------------------------------------------------------------------------------
# What the captured audio shows


def channel(samples, index):
    return samples[index::2]


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def levels(samples):
    return [rms(channel(samples, c)) for c in (0, 1)]


def largest_step(samples):
    steps = [0.0]
    for c in (0, 1):
        values = channel(samples, c)
        steps.append(max((abs(b - a) for a, b in zip(values, values[1:])), default=0.0))
    return max(steps)


def silence_begins(samples):
    """The frame from which the capture holds only zeros (its length when it ends in sound)."""
    last = len(samples) - 1
    while last >= 0 and samples[last] == 0.0:
        last -= 1
    return last // 2 + 1


def db(ratio):
    return 20 * math.log10(ratio) if ratio > 0 else -math.inf


def wait_output_closed(app, timeout=20.0):
    """The program closes its output once nothing is audible: the capture stops growing."""
    sizes = []

    def stopped():
        sizes.append(app.audio_bytes())
        return len(sizes) > 5 and len(set(sizes[-6:])) == 1

    wait_for("the output to close", stopped, timeout, interval=0.1)


def check_pause(app, player):
    """Pauses through the bus; checks the fade to silence and returns (the level before, the
    figures printed)."""
    app.wait_sound(0)
    steady = app.capture_for(1.0)
    check(len(steady) >= RATE, "the program played less than a second")
    before = levels(steady)
    check(min(before) > SOUND_RMS, f"the mix is not heard before the pause: {before}")

    at_call = app.audio_bytes() // FRAME_BYTES
    player.call_connected(PLAYER, "Pause")
    at_reply = app.audio_bytes() // FRAME_BYTES
    wait_output_closed(app)
    captured = read_samples(app.audio_path)
    silent_from = silence_begins(captured)
    check(silent_from >= at_call - RATE // 10,
          f"the output fell silent at frame {silent_from}, long before the pause at {at_call}")
    latency = silent_from - at_call
    check(latency <= PAUSE_LIMIT_FRAMES,
          f"silence came {latency / RATE * 1000:.1f} ms after the pause was sent")

    # A fade, not a cut: the last 3 ms before silence are far below the mix's level, and no
    # step from one sample to the next while fading is larger than the mix's own largest
    # before it.
    tail = captured[2 * (silent_from - 144):2 * silent_from]
    fade_ratio = rms(tail) / rms(steady)
    check(fade_ratio < 0.5, f"no fade: the last 3 ms before silence are at {db(fade_ratio):.1f} dB")
    fade_from = max(0, silent_from - FADE_FRAMES)
    ending = captured[2 * fade_from:2 * (silent_from + 1)]
    ending_step, own_step = largest_step(ending), largest_step(captured[:2 * fade_from])
    check(ending_step <= own_step,
          f"a click: a step of {ending_step:.4f} while fading, the mix's own largest is {own_step:.4f}")
    print(f"pause: silent {latency / RATE * 1000:.1f} ms after the call was sent, "
          f"{(silent_from - at_reply) / RATE * 1000:.1f} ms after it was answered; last 3 ms at "
          f"{db(fade_ratio):.1f} dB; largest step while fading {ending_step:.4f}, "
          f"in the mix {own_step:.4f}", flush=True)
    return before


def check_resumed(app, before):
    """The mix is heard again at the levels it had before the pause."""
    # The output opens again, and the disk driver starts its file afresh.
    app.wait_sound(0)
    start = app.audio_bytes()
    after = levels(app.capture_for(1.0, start))
    for side, (a, b) in enumerate(zip(before, after)):
        check(abs(db(b / a)) <= LEVEL_TOLERANCE_DB,
              f"channel {side} came back at {db(b / a):+.2f} dB from its level before the pause")
    print(f"resume: levels {db(after[0] / before[0]):+.2f} dB / {db(after[1] / before[1]):+.2f} dB "
          f"from before the pause", flush=True)


def saved_file(sandbox):
    info = os.stat(sandbox.store.path)
    return sandbox.store.read_raw(), info.st_ino, info.st_mtime_ns


def window_pixels(app):
    result = subprocess.run(["import", "-window", str(app.window_id), "-depth", "8", "rgb:-"],
                            env=dict(os.environ, DISPLAY=app.display), capture_output=True,
                            timeout=30)
    check(result.returncode == 0 and result.stdout, "cannot take a picture of the window")
    return result.stdout


def stacking(display):
    """Top-level X windows, the topmost first (as xwininfo lists them)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True, timeout=10).stdout
    return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.MULTILINE)]


def channels_text(channels):
    return json.dumps([{"id": i, "soundId": s, "volume": v} for i, s, v in channels],
                      separators=(",", ":"))


def write_board(sandbox):
    # Exact loops: the levels after the resume are held against those just before the pause,
    # and varied playback may move to a place a decibel louder or quieter meanwhile.
    sandbox.store.write_raw(json.dumps(
        {"ondrel_theme_index": 0, "ondrel_channels_json": channels_text(CHANNELS), "ondrel_vary_sounds": 0},
        separators=(",", ":")))


@scenario
def media_controls(binary, keep):
    with Sandbox(binary, keep) as sandbox:
        write_board(sandbox)
        app = sandbox.start()
        app.wait_window()
        board = open_board(app, enlarge=False)
        player = MediaPlayer()
        try:
            run_media_controls(sandbox, app, board, player)
        finally:
            player.stop()


def run_media_controls(sandbox, app, board, player):
    check(player.get(ROOT, "Identity") == "(<'Velkin Mixer'>,)", "Identity")
    check(player.get(ROOT, "DesktopEntry") == "(<'velkin-mixer'>,)", "DesktopEntry")
    for interface, name, value in [(ROOT, "CanRaise", "true"), (ROOT, "CanQuit", "true"),
                                   (PLAYER, "CanPlay", "true"), (PLAYER, "CanPause", "true"),
                                   (PLAYER, "CanGoNext", "false"),
                                   (PLAYER, "CanGoPrevious", "false"),
                                   (PLAYER, "CanSeek", "false")]:
        got = player.get(interface, name)
        check(got == f"(<{value}>,)", f"{name} is {got}")
    player.wait_status("Playing")
    check(player.metadata() == {"mpris:trackid": TRACK, "xesam:title": TITLE},
          f"Metadata is {player.metadata()}")

    # Starting saved nothing, so any write from here on would show as a new file.
    saved = saved_file(sandbox)

    # Pause and resume through the bus: a fade to silence, the same mix back, nothing saved.
    seen = len(player.changes())
    before = check_pause(app, player)
    player.wait_status("Paused")
    player.wait_change(seen, "'PlaybackStatus': <'Paused'>")
    check(board.labels() == ["Rain", "Wind", "Steam"], f"the board shows {board.labels()}")
    seen = len(player.changes())
    player.call(PLAYER, "Play")
    player.wait_status("Playing")
    player.wait_change(seen, "'PlaybackStatus': <'Playing'>")
    check_resumed(app, before)
    check(saved_file(sandbox) == saved, "a pause and resume changed or rewrote the saved file")
    check([board.ui.value(s) for s in board.sliders()] == [0.7, 0.0, 0.8],
          "the sliders moved")

    # Stop is a pause; PlayPause toggles.
    for method, status in [("Stop", "Paused"), ("PlayPause", "Playing"), ("PlayPause", "Paused"),
                           ("Play", "Playing")]:
        seen = len(player.changes())
        player.call(PLAYER, method)
        player.wait_status(status)
        player.wait_change(seen, f"'PlaybackStatus': <'{status}'>")

    # The keyboard: space on the board and the play/pause key toggle, and the window does not
    # change at all.
    xdotool(app.display, "mousemove", "--window", str(app.window_id), "30", "30", "click", "1")
    pixels = window_pixels(app)
    xdotool(app.display, "key", "space")
    player.wait_status("Paused")
    app.wait_silence()
    check(window_pixels(app) == pixels, "pausing changed what the window shows")
    xdotool(app.display, "key", "XF86AudioPlay")
    player.wait_status("Playing")

    # Raising a silent channel while paused brings back the whole board, with the new sound.
    player.call(PLAYER, "Pause")
    player.wait_status("Paused")
    seen = len(player.changes())
    board.set_volume(1, 0.3)
    player.wait_change(seen, "'PlaybackStatus': <'Playing'>",
                       "'xesam:title': <'Rain \u00b7 Wind \u00b7 Steam'>")
    app.wait_sound(0)

    # Raise puts the window back above another one that covers it.
    cover = subprocess.Popen(["xlogo", "-geometry", "1400x2800+0+0"],
                             env=dict(os.environ, DISPLAY=app.display),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        logo = wait_for("the covering window",
                        lambda: xdotool(app.display, "search", "--onlyvisible", "--class", "xlogo"))
        logo = int(logo[0])

        def above_cover():
            order = stacking(app.display)
            return order.index(app.window_id) < order.index(logo)

        wait_for("the other window to cover the program's", lambda: not above_cover())
        player.call(ROOT, "Raise")
        wait_for("the window on top again", above_cover, 10.0)
    finally:
        cover.terminate()
        cover.wait(5)

    # Quit ends the program the way closing its window does.
    raised = [(i, s, 0.3 if s == "wind" else v) for i, s, v in CHANNELS]
    sandbox.store.wait_value("ondrel_channels_json", channels_text(raised))
    saved = sandbox.store.read_raw()
    player.call(ROOT, "Quit")
    try:
        status = app.process.wait(20)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end within 20 s of Quit") from None
    check(status == 0, f"Quit ended the program with status {status}")
    check(sandbox.store.read_raw() == saved, "quitting changed the saved file")


@scenario
def without_session_bus(binary, keep):
    """No session bus: the program runs as before and says so once."""
    with Sandbox(binary, keep) as sandbox:
        write_board(sandbox)
        app = sandbox.start(extra_env={
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={sandbox.work}/no-bus"})
        app.wait_window()
        app.wait_sound(0)
        status = app.close()
        check(status == 0, f"closing the window ended the program with status {status}")
        lines = [line for line in app.stderr().splitlines() if "media controls" in line]
        check(len(lines) == 1, f"expected one line about the media controls on stderr: {lines}")
        check(lines[0].startswith("velkin-mixer: "), f"the line is {lines[0]!r}")
