"""What a dragged slider costs: velkin-mixer under Xvfb with seven channels playing through a
private PulseAudio server with a null sink, and one of its volume sliders dragged with the mouse
(XTest button and motion events, as a hand makes them) at 60 steps a second for 10 s. Figures:
CPU of the program and of the server over the drag, as shares of one core (the scheduler's
per-thread count, with the program's busiest threads), the same over 10 s of playing without a
drag, and file writes of the preferences file per second (renames into place, seen by inotify).

    /usr/bin/python3 bench/store/drag_figures.py <build dir> [--baseline <other velkin-mixer>]
                                                 [--runs 3] [--seconds 10] [--rate 60]

Take the figures on an idle machine (see bench/output/figures.py). Prints figures only.
"""

import argparse
import ctypes
import json
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "output"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from driver import TITLE, XServer, xdotool  # noqa: E402
from mixer import SEEDED_SOUNDS  # noqa: E402
from pulse_lab import PulseServer, SessionBus, cpu_seconds  # noqa: E402

# Where the first strip's slider runs in the window at its first size (420 x 860): a press on
# its track moves the handle there, and the drag goes up and down between these two heights.
TRACK_X = 50
DRAG_FROM_Y, DRAG_TO_Y = 330, 690


class Mouse:
    """The X server's pointer, moved and pressed through XTest."""

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)

    def button(self, pressed):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if pressed else 0, 0)
        self.x11.XFlush(self.dpy)

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class Renames:
    """Counts the preferences file being renamed into place (one per file write), by inotify.
    The temporary file's leaving is watched too: the kernel merges an event into an identical
    one still unread, and each temporary file has a name of its own."""

    IN_MOVED_FROM = 0x40
    IN_MOVED_TO = 0x80

    def __init__(self, folder):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        self.libc.inotify_add_watch(self.fd, folder.encode(),
                                    self.IN_MOVED_FROM | self.IN_MOVED_TO)
        self.count = 0

    def take(self):
        """Reads what happened so far; gives the renames into place since the last call."""
        before = self.count
        while select.select([self.fd], [], [], 0)[0]:
            data = os.read(self.fd, 65536)
            at = 0
            while at < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                name = data[at + 16:at + 16 + length].rstrip(b"\0")
                if mask & self.IN_MOVED_TO and name == b"preferences.json":
                    self.count += 1
                at += 16 + length
        return self.count - before

    def close(self):
        os.close(self.fd)


def thread_times(pid):
    """CPU seconds per thread name of a process (threads of one name summed)."""
    times = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                times[name] = times.get(name, 0) + int(f.read().split()[0]) / 1e9
        except (FileNotFoundError, ProcessLookupError):
            continue
    return times


def config_home(folder):
    home = tempfile.mkdtemp(dir=folder)
    os.makedirs(os.path.join(home, "velkin-mixer"))
    channels = [{"id": f"{i:08d}-0000-4000-8000-000000000000", "soundId": s, "volume": 0.2}
                for i, s in enumerate(SEEDED_SOUNDS)]
    with open(os.path.join(home, "velkin-mixer", "preferences.json"), "w") as f:
        json.dump({"ondrel_theme_index": 0,
                   "ondrel_channels_json": json.dumps(channels, separators=(",", ":"))}, f)
    return home


def settle(pid, at_most=60):
    """Until start-up is over: under 3 % of a core over two seconds."""
    before = cpu_seconds(pid)
    deadline = time.monotonic() + at_most
    while time.monotonic() < deadline:
        time.sleep(2)
        after = cpu_seconds(pid)
        if after - before < 0.06:
            return
        before = after


def drag(mouse, origin, seconds, rate):
    """Presses on the track and moves up and down it, one step every 1/rate s."""
    x = origin[0] + TRACK_X
    span = DRAG_TO_Y - DRAG_FROM_Y
    mouse.move(x, origin[1] + DRAG_FROM_Y)
    mouse.button(True)
    started = time.monotonic()
    steps = int(seconds * rate)
    for step in range(1, steps + 1):
        phase = (step * 6) % (2 * span)  # 6 px a step, back and forth
        mouse.move(x, origin[1] + DRAG_FROM_Y + (phase if phase <= span else 2 * span - phase))
        time.sleep(max(0.0, started + step / rate - time.monotonic()))
    mouse.button(False)
    return time.monotonic() - started


def window_origin(display):
    ids = xdotool(display, "search", "--onlyvisible", "--name", f"^{TITLE}$")
    position = xdotool(display, "getwindowgeometry", ids[0])
    x, y = position[position.index("Position:") + 1].split(",")
    return int(x), int(y)


def one_run(binary, seconds, rate):
    folder = tempfile.mkdtemp(prefix="velkin-drag-")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    x = XServer("1024x1024x24")
    bus = SessionBus(folder)
    server = PulseServer(48000)
    config = config_home(folder)
    env = {"PATH": os.environ["PATH"], "HOME": folder, "DISPLAY": x.display,
           "QT_QPA_PLATFORM": "xcb", "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime,
           "DBUS_SESSION_BUS_ADDRESS": bus.address, "PULSE_SERVER": server.address}
    program = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mouse = Mouse(x.display)
    renames = Renames(os.path.join(config, "velkin-mixer"))
    try:
        deadline = time.monotonic() + 60
        while not xdotool(x.display, "search", "--onlyvisible", "--name", f"^{TITLE}$"):
            if time.monotonic() > deadline or program.poll() is not None:
                raise RuntimeError("the window did not appear")
            time.sleep(0.1)
        settle(program.pid)
        origin = window_origin(x.display)

        figures = {}
        for label, dragging in (("playing", False), ("dragging", True)):
            renames.take()
            own, srv, threads = cpu_seconds(program.pid), cpu_seconds(server.pid), \
                thread_times(program.pid)
            if dragging:
                wall = drag(mouse, origin, seconds, rate)
                time.sleep(0.5)  # the last save lands
                wall += 0.5
            else:
                started = time.monotonic()
                time.sleep(seconds)
                wall = time.monotonic() - started
            after = thread_times(program.pid)
            figures[label] = {
                "own": (cpu_seconds(program.pid) - own) / wall,
                "server": (cpu_seconds(server.pid) - srv) / wall,
                "writes": renames.take() / wall,
                "threads": sorted(((n, (t - threads.get(n, 0)) / wall) for n, t in after.items()),
                                  key=lambda p: -p[1])[:5]}
        with open(os.path.join(config, "velkin-mixer", "preferences.json")) as f:
            first = json.loads(json.load(f)["ondrel_channels_json"])[0]["volume"]
        figures["moved"] = first != 0.2
        return figures
    finally:
        renames.close()
        mouse.close()
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(15)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        server.stop()
        bus.stop()
        x.stop()
        shutil.rmtree(folder, ignore_errors=True)


def report(name, runs, seconds, rate):
    print(f"{name}:")
    for label in ("playing", "dragging"):
        own = statistics.median(r[label]["own"] for r in runs) * 100
        srv = statistics.median(r[label]["server"] for r in runs) * 100
        writes = statistics.median(r[label]["writes"] for r in runs)
        busiest = ", ".join(f"{n} {share * 100:.2f} %" for n, share in runs[0][label]["threads"])
        what = (f"a slider dragged at {rate} steps/s for {seconds:.0f} s" if label == "dragging"
                else f"{seconds:.0f} s of playing, no drag")
        print(f"  7 playing, {what}: own {own:.2f} %, server {srv:.2f} %, sum {own + srv:.2f} % "
              f"of one core; file writes {writes:.1f}/s (median of {len(runs)}; busiest threads "
              f"of the first run: {busiest})", flush=True)
    if not all(r["moved"] for r in runs):
        print("  WARNING: the dragged volume did not change in every run: the drag missed the "
              "slider", flush=True)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baseline")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rate", type=float, default=60)
    args = parser.parse_args()
    programs = [("velkin-mixer", os.path.join(args.build, "velkin-mixer"))]
    if args.baseline:
        programs.append(("baseline", args.baseline))
    print(f"Dragging a volume slider (load average {load_average()}):", flush=True)
    for name, binary in programs:
        runs = [one_run(os.path.abspath(binary), args.seconds, args.rate)
                for _ in range(args.runs)]
        report(name, runs, args.seconds, args.rate)


if __name__ == "__main__":
    main()
