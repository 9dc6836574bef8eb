"""Drives the real program like a person: a private X server, the program with its own
configuration folder and captured audio, its controls found through AT-SPI by their
accessible names, typed into with xdotool, and its window closed like a window manager would.

Runs under Debian's /usr/bin/python3 (stdlib + pyatspi), inside a private D-Bus session.
"""

import array
import concurrent.futures
import ctypes
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TITLE = "Velkin Mixer"
STORE_DIR = "velkin-mixer"
STORE_FILE = "preferences.json"
# The program's output format: 48 kHz, stereo, 32-bit float.
RATE = 48000
FRAME_BYTES = 8
# Loud enough to be sound, far above the dither or rounding noise that silence could carry.
SOUND_RMS = 1e-3


class Failure(AssertionError):
    pass


class Skip(Exception):
    """The scenario cannot run on this machine; the text says why."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout=20.0, interval=0.05):
    """Polls predicate until it returns something truthy; fails naming `what` on timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Failure:
            raise
        except Exception as error:  # the tree or a file may change while being read
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def wait_equal(what, read, expected, timeout=20.0, interval=0.05, shown="saw"):
    """Polls read() until it returns expected (of the same type: 1 is not True); fails showing
    the last value read."""
    seen = {}

    def matches():
        seen["last"] = read()
        return seen["last"] == expected and type(seen["last"]) is type(expected)

    try:
        wait_for(what, matches, timeout, interval)
    except Failure as failure:
        raise Failure(f"{failure}; {shown} {seen.get('last')!r}") from None


# ---------------------------------------------------------------------------------------------
# X server


class XServer:
    """A private Xvfb on a display number it picks itself."""

    def __init__(self, size="1400x2800x24"):
        self.size = size
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not report a display")
        self.display = ":" + number

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def xdotool(display, *args, timeout=10):
    result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                            capture_output=True, text=True, timeout=timeout)
    return result.stdout.split()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]


def close_window(display, window_id):
    """Asks the window to close the way a window manager's close button does (WM_DELETE_WINDOW)."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = xlib.XOpenDisplay(display.encode())
    check(dpy, f"cannot open display {display}")
    try:
        event = _ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window_id
        event.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        xlib.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(event))
        xlib.XFlush(dpy)
    finally:
        xlib.XCloseDisplay(dpy)


# ---------------------------------------------------------------------------------------------
# Captured audio (SDL's disk driver: raw interleaved float32 stereo)


def read_samples(path, start_byte=0):
    if not os.path.exists(path):
        return array.array("f")
    with open(path, "rb") as f:
        f.seek(start_byte - start_byte % FRAME_BYTES)
        data = f.read()
    data = data[: len(data) - len(data) % FRAME_BYTES]  # whole stereo frames only
    samples = array.array("f")
    samples.frombytes(data)
    return samples


def rms(samples):
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples))


# ---------------------------------------------------------------------------------------------
# The program


class App:
    """One run of the program in a private configuration folder, with its audio captured."""

    def __init__(self, binary, display, config_home, work_dir, audio_driver="disk", extra_env=None,
                 audio_path=None, prefix=None, pid_file=None):
        """`prefix` runs the program through another command (which hands signals on to it and
        writes the program's process id to `pid_file`)."""
        self.binary = binary
        self.display = display
        self.config_home = config_home
        self.audio_path = audio_path or os.path.join(work_dir, f"capture-{time.monotonic_ns()}.raw")
        self.stderr_path = os.path.join(work_dir, f"stderr-{time.monotonic_ns()}.txt")
        env = dict(os.environ)
        env.update({
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "XDG_CONFIG_HOME": config_home,
            "SDL_AUDIODRIVER": audio_driver,
            "SDL_DISKAUDIOFILE": self.audio_path,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        env.update(extra_env or {})
        if audio_driver is None:  # the program's own choice: a sound server if there is one
            del env["SDL_AUDIODRIVER"], env["SDL_DISKAUDIOFILE"]
        self._stderr = open(self.stderr_path, "wb")
        self.started_at = time.monotonic()
        self.process = subprocess.Popen((prefix or []) + [binary], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr,
                                        cwd=work_dir)
        self.window_id = None
        self._pid_file = pid_file

    @property
    def pid(self):
        if self._pid_file is None:
            return self.process.pid

        def written():
            if self.process.poll() is not None:
                raise Failure(f"the program's wrapper ended with status {self.process.returncode}")
            with open(self._pid_file) as f:
                return int(f.read())

        return wait_for("the program's process id", written, 20.0)

    def stderr(self):
        if not self._stderr.closed:
            self._stderr.flush()
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def find_window(self):
        ids = xdotool(self.display, "search", "--onlyvisible", "--name", f"^{TITLE}$")
        return int(ids[0]) if ids else None

    def wait_window(self, timeout=60.0):
        def appeared():
            if not self.running():
                raise Failure(f"the program exited with status {self.process.returncode} before "
                              f"its window appeared; stderr:\n{self.stderr()}")
            return self.find_window()

        self.window_id = wait_for("the window to appear", appeared, timeout, interval=0.05)
        return self.window_id

    def size(self):
        """The window's size as (width, height)."""
        width, height = xdotool(self.display, "getwindowgeometry", str(self.window_id))[-1].split("x")
        return int(width), int(height)

    def resize(self, width, height):
        """Resizes the window the way a person drags its corner (there is no window manager)."""
        xdotool(self.display, "windowsize", str(self.window_id), str(width), str(height))
        wait_for("the window to take its new size", lambda: self.size() == (width, height), 10.0)

    def x_property(self, name):
        """A property of the window as xprop prints it (what window managers read)."""
        result = subprocess.run(["xprop", "-id", str(self.window_id), name],
                                env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                                text=True, timeout=10)
        return result.stdout

    def take_keyboard(self):
        """Gives the window the keyboard focus, as clicking into it would."""
        xdotool(self.display, "windowfocus", "--sync", str(self.window_id))

    def close(self, timeout=20.0):
        """Closes the window like a window manager does and waits for the program to end."""
        check(self.window_id is not None, "close() before the window appeared")
        close_window(self.display, self.window_id)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:.0f} s of closing its window")
        finally:
            self._stderr.close()

    def end_by(self, signal_number, timeout=20.0):
        """Sends the program a signal (as a logout or a terminal does) and waits for it to end."""
        self.process.send_signal(signal_number)
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:.0f} s of "
                          f"{signal.Signals(signal_number).name}")
        finally:
            self._stderr.close()

    def kill(self):
        if self.running():
            if self._pid_file is not None and os.path.exists(self._pid_file):
                with open(self._pid_file) as f:
                    os.kill(int(f.read()), signal.SIGKILL)  # its wrapper then ends by itself
                try:
                    self.process.wait(10)
                except subprocess.TimeoutExpired:
                    pass
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        if not self._stderr.closed:
            self._stderr.close()

    # Captured audio

    def audio_bytes(self):
        try:
            return os.path.getsize(self.audio_path)
        except FileNotFoundError:
            return 0

    def audio_since(self, start_byte):
        """What was played after start_byte. The program closes its output while nothing is
        audible and the disk driver starts a new file at each opening: a file shorter than
        start_byte is a new one, read from its start."""
        if self.audio_bytes() < start_byte:
            start_byte = 0
        return read_samples(self.audio_path, start_byte)

    def capture_for(self, seconds, start_byte=None):
        """Lets the program play for `seconds` and returns what it wrote to the output then
        (an empty capture when it never opened its output)."""
        start = self.audio_bytes() if start_byte is None else start_byte
        wanted = start + int(RATE * FRAME_BYTES * seconds)
        deadline = time.monotonic() + seconds + 1.5
        while time.monotonic() < deadline and self.audio_bytes() < wanted:
            time.sleep(0.05)
        return self.audio_since(start)

    def wait_sound(self, start_byte, seconds=0.25, timeout=20.0):
        """Waits until the output captured after start_byte holds a stretch of sound."""
        def heard():
            samples = self.audio_since(start_byte)
            window = int(RATE * 2 * seconds)
            for begin in range(0, max(0, len(samples) - window) + 1, window):
                if rms(samples[begin:begin + window]) > SOUND_RMS:
                    return True
            return False

        wait_for("sound in the captured output", heard, timeout, interval=0.2)

    def wait_silence(self, seconds=0.5, timeout=20.0):
        """Waits until the output is silent: its newest `seconds` hold only zeros, or it has
        stopped (the program closes its output while nothing is audible)."""
        window = int(RATE * FRAME_BYTES * seconds)
        sizes = []

        def quiet():
            size = self.audio_bytes()
            sizes.append(size)
            recent = sizes[-int(seconds / 0.1) - 1:]
            if len(recent) > seconds / 0.1 and len(set(recent)) == 1:
                return True  # closed
            return size >= window and rms(self.audio_since(size - window)) == 0.0

        wait_for("silence in the captured output", quiet, timeout, interval=0.1)


# ---------------------------------------------------------------------------------------------
# The preferences store file


class Store:
    def __init__(self, config_home):
        self.dir = os.path.join(config_home, STORE_DIR)
        self.path = os.path.join(self.dir, STORE_FILE)

    def exists(self):
        return os.path.exists(self.path)

    def write_raw(self, data):
        os.makedirs(self.dir, exist_ok=True)
        with open(self.path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        os.chmod(self.path, 0o600)

    def read_raw(self):
        with open(self.path, "rb") as f:
            return f.read()

    def read(self):
        return json.loads(self.read_raw())

    def files(self):
        return sorted(os.listdir(self.dir)) if os.path.isdir(self.dir) else []

    def wait_value(self, key, expected, timeout=20.0):
        """Waits until the saved file holds `expected` under key; fails showing what it holds."""
        wait_equal(f"the store to hold {key} = {expected!r}", lambda: self.read().get(key),
                   expected, timeout, shown="it holds")


# ---------------------------------------------------------------------------------------------
# Accessibility


class Ui:
    """The program's accessible tree, found through AT-SPI by its process id."""

    def __init__(self, app):
        import pyatspi  # only the scenarios that drive the UI need the accessibility bus
        self.pyatspi = pyatspi
        self.app = app
        self.root = wait_for("the program on the accessibility bus", self._find_root, 20.0,
                             interval=0.1)
        # The program's tree changes under us at every rebuild: read it afresh each time.
        from gi.repository import Atspi
        self.root.set_cache_mask(Atspi.Cache.NONE)

    def _find_root(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(i)
            if candidate is not None and candidate.get_process_id() == self.app.pid:
                if candidate.childCount > 0:
                    return candidate
        return None

    def all(self, name=None, role=None, showing_only=True):
        """Every accessible under the program, in tree order, filtered by exact name / role."""
        found = []
        stack = [self.root]
        while stack:
            node = stack.pop()
            try:
                count = node.childCount
                children = [node.getChildAtIndex(i) for i in range(count)]
            except Exception:
                continue
            for child in reversed(children):
                if child is None:
                    continue
                stack.append(child)
            if node is self.root:
                continue
            try:
                if name is not None and node.name != name:
                    continue
                if role is not None and node.getRoleName() != role:
                    continue
                if showing_only and not node.getState().contains(self.pyatspi.STATE_SHOWING):
                    continue
            except Exception:
                continue
            found.append(node)
        return found

    def one(self, name, role=None, timeout=20.0):
        def found():
            nodes = self.all(name, role)
            return nodes[0] if nodes else None

        return wait_for(f"a control named {name!r}", found, timeout)

    def actions(self, node):
        """The names of the actions the control offers."""
        try:
            action = node.queryAction()
        except NotImplementedError:
            return []
        return [action.getName(i) for i in range(action.nActions)]

    def act(self, node, *preferred):
        """Runs the first of the preferred actions that the control offers (else its first)."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check(names, f"{node.name!r} ({node.getRoleName()}) offers no action")
        for wanted in preferred:
            if wanted in names:
                return action.doAction(names.index(wanted))
        return action.doAction(0)

    def press(self, name, role=None, timeout=20.0):
        node = self.one(name, role, timeout)
        self.act(node, "Press", "press", "click", "Toggle", "toggle")
        return node

    def checked(self, node):
        return node.getState().contains(self.pyatspi.STATE_CHECKED)

    def enabled(self, node):
        """Whether a screen reader is told the control can be used (enabled and sensitive)."""
        state = node.getState()
        return (state.contains(self.pyatspi.STATE_ENABLED)
                and state.contains(self.pyatspi.STATE_SENSITIVE))

    def focused(self):
        """The control that has the keyboard focus, as a screen reader is told (or None). The
        panes around it that hold the focus within them say they are focused too: the control
        is the innermost, the last in tree order."""
        nodes = [n for n in self.all() if n.getState().contains(self.pyatspi.STATE_FOCUSED)]
        return nodes[-1] if nodes else None

    def value(self, node):
        return node.queryValue().currentValue

    def set_value(self, node, value):
        node.queryValue().currentValue = value

    def centre(self, node):
        extents = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2

    def click(self, node):
        x, y = self.centre(node)
        xdotool(self.app.display, "mousemove", str(x), str(y), "click", "1")

    def type_into(self, node, text):
        """Focuses a text field with a click and types like a keyboard does."""
        self.focus_by_click(node)
        if text:
            xdotool(self.app.display, "type", "--delay", "20", text)

    def settled_centre(self, node, timeout=5.0):
        """The node's centre once it has stopped moving, as a user's eye waits for a sheet to
        finish sliding in: a click at where the field was a moment ago can miss the sheet, and
        a press outside the sheet closes it."""
        readings = [self.centre(node)]
        deadline = time.monotonic() + timeout
        while len(readings) < 3 or len(set(readings[-3:])) > 1:
            if time.monotonic() > deadline:
                raise Failure(f"{node.name!r} kept moving: {readings[-3:]}")
            time.sleep(0.1)
            readings.append(self.centre(node))
        return readings[-1]

    def focus_by_click(self, node, timeout=10.0):
        """Clicks until the node has the focus: a sheet still sliding in on a loaded machine
        can move the field away from where the first click lands."""
        focused = lambda: node.getState().contains(self.pyatspi.STATE_FOCUSED)  # noqa: E731
        deadline = time.monotonic() + timeout
        while True:
            x, y = self.settled_centre(node)
            xdotool(self.app.display, "mousemove", str(x), str(y), "click", "1")
            try:
                wait_for("the field to take focus", focused, 1.0)
                return
            except Failure:
                if time.monotonic() > deadline:
                    raise

    def clear_field(self, node):
        self.focus_by_click(node)
        xdotool(self.app.display, "key", "ctrl+a", "BackSpace")

    def key(self, *keys):
        xdotool(self.app.display, "key", *keys)


# ---------------------------------------------------------------------------------------------
# A scenario's surroundings


class Sandbox:
    """A private X display, configuration folder and work folder for one scenario."""

    def __init__(self, binary, keep=False):
        self.binary = binary
        self.keep = keep
        self.work = tempfile.mkdtemp(prefix="velkin-e2e-")
        self.config_home = os.path.join(self.work, "config")
        os.makedirs(self.config_home)
        self.x = XServer()
        self.store = Store(self.config_home)
        self.apps = []

    def start(self, binary=None, **kwargs):
        app = App(binary or self.binary, self.x.display, self.config_home, self.work, **kwargs)
        self.apps.append(app)
        return app

    def close(self):
        for app in self.apps:
            app.kill()
        self.x.stop()
        if not self.keep:
            shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---------------------------------------------------------------------------------------------
# Isolation


# The status of a scenario that cannot run here (and says why on a line "skipped: ...").
SKIPPED = 77


def run_isolated(binary, name, keep=False, timeout=240):
    """Runs one scenario in a fresh D-Bus session (its own accessibility bus, nothing shared);
    returns (status, seconds, output): "PASS", "FAIL" or "SKIP"."""
    runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run.py")
    command = ["dbus-run-session", "--", sys.executable, runner, "--binary", binary, "--inside",
               name] + (["--keep"] if keep else [])
    started = time.monotonic()
    # The accessibility bus keeps its socket under XDG_RUNTIME_DIR (else one per user, in
    # ~/.cache): a private one keeps sessions that run side by side apart.
    runtime = tempfile.mkdtemp(prefix="velkin-e2e-runtime-")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    # Its own process group, so a scenario that hangs is ended with everything it started.
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, start_new_session=True, env=env)
    try:
        output, _ = process.communicate(timeout=timeout)
        status = {0: "PASS", SKIPPED: "SKIP"}.get(process.returncode, "FAIL")
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        output += f"\nscenario {name} timed out after {timeout} s"
        status = "FAIL"
    try:  # whatever a scenario that died abruptly left behind (its X server, the program)
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    shutil.rmtree(runtime, ignore_errors=True)
    lines = [line for line in output.splitlines() if not _bus_noise(line)]
    return status, time.monotonic() - started, "\n".join(lines)


def run_scenarios(binary, names, keep=False, timeout=240, workers=1, skipped=None):
    """Runs each scenario isolated, `workers` at a time; prints a line for each (with its output
    when it failed or its files are kept) as it ends, and returns the names that failed. Those
    that could not run here go into `skipped`, if given, with what they said."""
    def run(name):
        return (name, *run_isolated(binary, name, keep, timeout))

    failed = []
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for name, status, seconds, output in pool.map(run, names):
            print(f"{status} {name} ({seconds:.1f} s)", flush=True)
            if output.strip() and (status == "FAIL" or keep):
                print(output, flush=True)
            else:  # what a passing scenario measured, or why one could not run
                for line in output.splitlines():
                    if line.startswith("figure: ") or line.startswith("skipped: "):
                        print(line, flush=True)
            if status == "FAIL":
                failed.append(name)
            elif status == "SKIP" and skipped is not None:
                skipped.append(name)
    return failed


def _bus_noise(line):
    return ("dbus-daemon[" in line or "SpiRegistry daemon" in line
            or "Activating service name" in line or "Successfully activated" in line)
