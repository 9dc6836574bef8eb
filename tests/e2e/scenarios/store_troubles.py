"""What a hostile but ordinary machine does to the program's one file, and to the program: a second
start, odd things where the file belongs, a folder whose name is not UTF-8, a second signal while it
ends; and, on a tiny disk of its own, a disk that fills up or turns read-only. Nothing is lost, the
board says when changes cannot be kept, and the exit status tells the truth.

Every case runs in its own X display, D-Bus session and configuration folder; two run at a time.
"""

import ctypes
import json
import os
import signal
import subprocess
import time

from disk import PrivateDisk, unavailable
from driver import TITLE, Failure, Sandbox, Skip, check, run_scenarios, wait_for, xdotool
from mixer import SEEDED_LABELS, SEEDED_SOUNDS, open_board, parse_channel_text
from scenarios import REGISTRY, scenario

CHANNELS = "ondrel_channels_json"
CANNOT_SAVE = "Changes can't be saved: "
# A board as a person left it: one channel audible.
BOARD = json.dumps({"ondrel_theme_index": 2, CHANNELS: json.dumps(
    [{"id": "0b8e5a2c-3f1d-4c6e-9a7b-5d2f8e1c4a90", "soundId": "rain", "volume": 0.5},
     {"id": "7c1f9e3a-2b4d-4e8f-a6c5-1d9b3e7f2a06", "soundId": "fire", "volume": 0.0}],
    separators=(",", ":"))}, separators=(",", ":")).encode()
BOARD_LABELS = ["Rain", "Fire crackle"]


def saved_volumes(content):
    """The volumes of the board in a preferences file's bytes, as texts, in board order."""
    channels = json.loads(json.loads(content)[CHANNELS])
    return [repr(float(c["volume"])) for c in channels]


def saved_board(path):
    """The channel list text in the preferences file at `path`, or None while it has none."""
    try:
        with open(path, "rb") as f:
            return json.loads(f.read()).get(CHANNELS)
    except (OSError, ValueError):
        return None


def shown(path, home=None):
    """`path` as the program shows it: the home folder as "~"."""
    home = home or os.path.expanduser("~")
    return "~" + path[len(home):] if path.startswith(home + "/") else path


def expect_status(status, expected, app):
    check(status == expected, f"the program ended with status {status}, not {expected}; "
                              f"stderr:\n{app.stderr()}")


# ---------------------------------------------------------------------------------------------
# A second start


class CoveringWindow:
    """A window of another program, mapped over the whole screen, as a person's other work is."""

    def __init__(self, display):
        self.xlib = xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
        xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                             ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                             ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        xlib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                    ctypes.POINTER(ctypes.c_uint)]
        xlib.XFree.argtypes = [ctypes.c_void_p]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = xlib.XOpenDisplay(display.encode())
        check(self.dpy, f"cannot open display {display}")
        self.root = xlib.XDefaultRootWindow(self.dpy)
        self.window = xlib.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 1400, 2800, 0, 0, 0)
        xlib.XMapRaised(self.dpy, self.window)
        xlib.XSync(self.dpy, 0)

    def stacking(self):
        """The screen's top-level windows, bottom first."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.xlib.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(children), ctypes.byref(count))
        order = [children[i] for i in range(count.value)]
        if children:
            self.xlib.XFree(children)
        return order

    def is_above(self, window):
        order = self.stacking()
        return window in order and order.index(self.window) > order.index(window)

    def close(self):
        self.xlib.XCloseDisplay(self.dpy)


def program_windows(display):
    return xdotool(display, "search", "--onlyvisible", "--name", f"^{TITLE}$")


def media_players():
    names = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus", "--method",
                            "org.freedesktop.DBus.ListNames"], capture_output=True, text=True,
                           timeout=20).stdout
    return sorted(n.strip(" '[]()") for n in names.split(",")
                  if "org.mpris.MediaPlayer2.velkin_mixer" in n)


def check_one_program(sandbox, program, saved):
    """One window, one media player, one writer: the file as the program left it."""
    check(len(program_windows(sandbox.x.display)) == 1,
          f"windows: {program_windows(sandbox.x.display)}")
    check(media_players() == ["org.mpris.MediaPlayer2.velkin_mixer"],
          f"media players on the bus: {media_players()}")
    check(sandbox.store.read_raw() == saved, "the preferences file changed")
    check(program.running(), "the program that ran first ended")


def second_start(binary, keep):
    """A second start hands over to the first: its window comes forward (raised over another
    program's; with no window manager here, that is what can be seen of it), and it exits 0
    without a window, a stream or a save of its own."""
    with Sandbox(binary, keep) as sandbox:
        sandbox.store.write_raw(BOARD)
        first = sandbox.start()
        window = first.wait_window()
        open_board(first, enlarge=False).wait_labels(BOARD_LABELS)
        cover = CoveringWindow(sandbox.x.display)
        try:
            check(cover.is_above(window), "the window stayed on top of another one")
            second = sandbox.start()
            try:
                status = second.process.wait(20)
            except subprocess.TimeoutExpired:
                raise Failure("the second start was still running after 20 s") from None
            expect_status(status, 0, second)
            check(second.stderr() == "", f"the second start said: {second.stderr()}")
            check(second.audio_bytes() == 0, "the second start played")
            wait_for("the window to come forward", lambda: not cover.is_above(window), 10.0)
        finally:
            cover.close()
        check_one_program(sandbox, first, BOARD)
        expect_status(first.end_by(signal.SIGTERM), 0, first)


def starts_at_the_same_instant(binary, keep):
    """Two starts at the same instant (a double click) make one program, every time."""
    # make test takes a short look; VELKIN_SAME_INSTANT_RUNS sets a longer one.
    attempts = int(os.environ.get("VELKIN_SAME_INSTANT_RUNS", "3"))
    with Sandbox(binary, keep) as sandbox:
        sandbox.store.write_raw(BOARD)
        for attempt in range(attempts):
            pair = [sandbox.start(), sandbox.start()]

            def one_ended():
                ended = [app for app in pair if not app.running()]
                return ended[0] if len(ended) == 1 else None

            handed_over = wait_for(f"one of two starts to hand over (attempt {attempt})",
                                   one_ended, 30.0)
            program = pair[1] if handed_over is pair[0] else pair[0]
            expect_status(handed_over.process.returncode, 0, handed_over)
            program.wait_window()
            check_one_program(sandbox, program, BOARD)
            expect_status(program.end_by(signal.SIGTERM), 0, program)


# ---------------------------------------------------------------------------------------------
# Odd things at the file's path


def put_folder(sandbox):
    os.makedirs(sandbox.store.path)
    return f"{CANNOT_SAVE}{shown(sandbox.store.path)} is a folder", None


def put_pipe(sandbox):
    os.makedirs(sandbox.store.dir)
    os.mkfifo(sandbox.store.path)
    return f"{CANNOT_SAVE}{shown(sandbox.store.path)} is not a file", None


def put_link_to_nothing(sandbox):
    dotfiles = os.path.join(sandbox.work, "dotfiles")
    os.makedirs(dotfiles)
    os.makedirs(sandbox.store.dir)
    target = os.path.join(dotfiles, "preferences.json")
    os.symlink(target, sandbox.store.path)
    return (f"Saved settings can't be read: {shown(sandbox.store.path)} links to "
            f"{shown(target)}, which does not exist"), target


def odd_path(put):
    """The start neither stops nor hangs; the board is seeded and says what stands in the way;
    what is there stays; and the change made goes to the file once there can be one."""

    def run(binary, keep):
        with Sandbox(binary, keep) as sandbox:
            said, target = put(sandbox)
            before = os.lstat(sandbox.store.path).st_mode
            app = sandbox.start()
            app.wait_window(30.0)
            board = open_board(app, enlarge=False)
            board.wait_labels(SEEDED_LABELS)
            board.wait_save_problem(said)
            check(sandbox.store.path in app.stderr(), f"stderr does not name the file: "
                                                      f"{app.stderr()}")
            board.set_volume(1, 0.6)
            expected = [(s, "0.6" if i == 1 else "0.0") for i, s in enumerate(SEEDED_SOUNDS)]
            if target is None:  # cannot be saved while the thing is there
                board.wait_save_problem(said)
                check(os.lstat(sandbox.store.path).st_mode == before, "it was replaced")
                if os.path.isdir(sandbox.store.path):
                    os.rmdir(sandbox.store.path)
                else:
                    os.remove(sandbox.store.path)
                target = sandbox.store.path  # the store tries again by itself
            # (The theme index may land a moment before the board.)
            wait_for("the change to be saved", lambda: saved_board(target), 20.0)
            board.wait_save_problem(None)
            parse_channel_text(saved_board(target), expected)
            if target != sandbox.store.path:
                check(os.path.islink(sandbox.store.path), "the link was replaced")
            expect_status(app.end_by(signal.SIGTERM), 0, app)

    return run


def folder_named_in_bytes(binary, keep):
    """A configuration folder whose name is not UTF-8 is used as it is, and nothing appears
    beside it."""
    with Sandbox(binary, keep) as sandbox:
        config = os.path.join(os.fsencode(sandbox.work), b"caf\xe9\xff")
        os.makedirs(config)
        env = {"XDG_CONFIG_HOME": os.fsdecode(config)}
        app = sandbox.start(extra_env=env)
        app.wait_window()
        board = open_board(app, enlarge=False)
        board.wait_labels(SEEDED_LABELS)
        board.set_volume(2, 0.7)
        path = os.path.join(config, b"velkin-mixer", b"preferences.json")
        wait_for("the file in the folder named in bytes", lambda: os.path.exists(path), 20.0)
        expect_status(app.end_by(signal.SIGTERM), 0, app)
        check(sorted(os.listdir(config)) == [b"velkin-mixer"], f"{os.listdir(config)}")
        check(os.listdir(sandbox.config_home) == [], f"a folder appeared elsewhere: "
                                                     f"{os.listdir(sandbox.config_home)}")
        app = sandbox.start(extra_env=env)
        app.wait_window()
        board = open_board(app, enlarge=False)
        board.wait_labels(SEEDED_LABELS)
        wait_for("the saved volume", lambda: board.ui.value(board.sliders()[2]) > 0.69, 10.0)
        expect_status(app.end_by(signal.SIGTERM), 0, app)


# ---------------------------------------------------------------------------------------------
# A second signal while the program ends


def second_signal(binary, keep):
    """A second SIGTERM, SIGINT or SIGHUP 10-70 ms after the first changes nothing: the change is
    saved and the status is 0."""
    runs = [(signal.SIGTERM, 0.01, signal.SIGTERM), (signal.SIGINT, 0.04, signal.SIGHUP),
            (signal.SIGHUP, 0.07, signal.SIGTERM)]
    failures = []
    with Sandbox(binary, keep) as sandbox:
        for first, after, then in runs:
            if sandbox.store.exists():
                os.remove(sandbox.store.path)
            app = sandbox.start()
            app.wait_window()
            board = open_board(app, enlarge=False)
            board.wait_labels(SEEDED_LABELS)
            board.set_volume(0, 0.4)
            app.process.send_signal(first)
            time.sleep(after)
            if app.running():
                app.process.send_signal(then)
            status = app.end_by(signal.SIGTERM) if app.running() else app.process.wait()
            name = f"{signal.Signals(first).name}, {after * 1000:.0f} ms, " \
                   f"{signal.Signals(then).name}"
            if status != 0:
                failures.append(f"{name}: status {status}; stderr: {app.stderr()}")
            elif not sandbox.store.exists():
                failures.append(f"{name}: nothing saved")
            else:
                parse_channel_text(sandbox.store.read()[CHANNELS],
                                   [(s, "0.4" if i == 0 else "0.0")
                                    for i, s in enumerate(SEEDED_SOUNDS)])
    check(not failures, "\n".join(failures))


# ---------------------------------------------------------------------------------------------
# A tiny disk of its own


def start_on_disk(sandbox):
    disk = PrivateDisk(sandbox)
    disk.put_store(BOARD)
    app = disk.start()
    app.wait_window()
    board = open_board(app, enlarge=False)
    board.wait_labels(BOARD_LABELS)
    return disk, app, board


def full_disk(binary, keep):
    """A change that finds the disk full leaves the file as it was, and the board says so; once
    there is room the next change saves both, and the end is clean."""
    with Sandbox(binary, keep) as sandbox:
        disk, app, board = start_on_disk(sandbox)
        disk.fill()
        board.set_volume(1, 0.3)
        board.wait_save_problem(CANNOT_SAVE + "the disk is full")
        check(disk.read_store() == BOARD, "a save on a full disk changed the file")
        disk.free()
        board.set_volume(0, 0.8)
        board.wait_save_problem(None)
        wait_for("both changes on disk",
                 lambda: saved_volumes(disk.read_store()) == ["0.8", "0.3"], 10.0)
        expect_status(app.end_by(signal.SIGTERM), 0, app)
        check(disk.files_after() == ["preferences.json"], f"left: {disk.files_after()}")


def full_disk_to_the_end(binary, keep):
    """A disk that stays full to the end: the file is as it was, and the program says on
    standard error that the last changes could not be saved, with a status that is not 0."""
    with Sandbox(binary, keep) as sandbox:
        disk, app, board = start_on_disk(sandbox)
        disk.fill()
        board.set_volume(1, 0.3)
        board.wait_save_problem(CANNOT_SAVE + "the disk is full")
        status = app.end_by(signal.SIGTERM)
        check(status not in (0, None) and status > 0, f"the program ended with status {status}")
        check("the last changes could not be saved" in app.stderr(),
              f"stderr does not say so: {app.stderr()}")
        check(disk.store_after() == BOARD, "the full disk changed the file")
        check(disk.files_after() == ["preferences.json"], f"left: {disk.files_after()}")


def read_only_folder(binary, keep):
    """A folder that cannot be written: the board says so, and once it can be written again the
    change reaches the file with no further change made."""
    with Sandbox(binary, keep) as sandbox:
        disk, app, board = start_on_disk(sandbox)
        disk.read_only(True)
        board.set_volume(1, 0.3)
        board.wait_save_problem(f"{CANNOT_SAVE}{shown(sandbox.store.dir)} is not writable")
        check(disk.read_store() == BOARD, "the file changed on a read-only disk")
        disk.read_only(False)
        board.wait_save_problem(None, timeout=15.0)
        check(saved_volumes(disk.read_store()) == ["0.5", "0.3"], "the change was not written")
        expect_status(app.end_by(signal.SIGTERM), 0, app)


# ---------------------------------------------------------------------------------------------
# The tables

CASES = {
    "second_start": second_start,
    "starts_at_the_same_instant": starts_at_the_same_instant,
    "folder_at_the_path": odd_path(put_folder),
    "pipe_at_the_path": odd_path(put_pipe),
    "link_to_nothing_at_the_path": odd_path(put_link_to_nothing),
    "folder_named_in_bytes": folder_named_in_bytes,
    "second_signal": second_signal,
}
DISK_CASES = {
    "full_disk": full_disk,
    "full_disk_to_the_end": full_disk_to_the_end,
    "read_only_folder": read_only_folder,
}

for _name, _case in {**CASES, **DISK_CASES}.items():
    REGISTRY["store_" + _name] = _case


def run_table(binary, keep, names):
    failed = run_scenarios(binary, ["store_" + n for n in names], keep, timeout=200, workers=2)
    if failed:
        raise Failure(f"{len(failed)} of {len(names)} cases went wrong: {failed}")


@scenario
def store_troubles(binary, keep):
    """Every case above that needs nothing of the machine, two at a time."""
    run_table(binary, keep, list(CASES))


@scenario
def store_disk_troubles(binary, keep):
    """The cases on a tiny disk of the program's own. Skipped, and said why, where there can be
    no private mount namespace (a container that forbids them, say)."""
    reason = unavailable()
    if reason is not None:
        raise Skip(reason)
    run_table(binary, keep, list(DISK_CASES))
