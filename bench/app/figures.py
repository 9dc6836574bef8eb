"""Whole-program figures of velkin-mixer under Xvfb, on a private D-Bus session and a private
PulseAudio server with a null sink (the path a desktop user has): time from exec to the
window being mapped and to the first frame drawn, with 7 and with 0 restored channels, per
renderer; resident memory with 7 playing, 7 silent and 0 channels, steady and peak, per
renderer, and what it is made of; CPU share; how many output streams it opens.

    /usr/bin/python3 bench/app/figures.py <build dir> [--baseline <other velkin-mixer>]
                                          [--runs 5] [--memory-runs 3] [--cpu-seconds 10]

With --baseline, every figure is given for both programs side by side (each finds its
assets beside itself). Prints figures only; nothing here passes or fails on a number.
"""

import argparse
import ctypes
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "output"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from driver import TITLE, XServer  # noqa: E402
from mixer import SEEDED_SOUNDS as SOUNDS  # noqa: E402
from pulse_lab import PulseServer, SessionBus  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024
# Qt's scene graph says when it has drawn a frame, whichever renderer drew it.
FRAME_LOG = {"QSG_RENDER_TIMING": "1", "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true"}
RENDERERS = [("software", {"QT_QUICK_BACKEND": "software"}),
             ("OpenGL", {"QSG_RHI_BACKEND": "opengl"})]


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


# ---------------------------------------------------------------------------------------------
# The surroundings: a session bus and a sound server of our own


# A session bus and a sound server of our own come from pulse_lab.


# ---------------------------------------------------------------------------------------------
# Seeing the window appear


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int),
                ("pad", ctypes.c_long * 20)]


class MapWatcher:
    """Notes the moment the X server maps a top-level window titled like the program's: told by
    the server itself, so nothing polls while the program starts."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self, display):
        self.xlib = xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        xlib.XPending.argtypes = [ctypes.c_void_p]
        xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        xlib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                    ctypes.POINTER(ctypes.c_char_p)]
        xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = xlib.XOpenDisplay(display.encode())
        xlib.XSelectInput(self.dpy, xlib.XDefaultRootWindow(self.dpy),
                          self.SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XFlush(self.dpy)
        self.mapped_at = None
        self._stop = False
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _named_like_the_program(self, window):
        name = ctypes.c_char_p()
        if self.xlib.XFetchName(self.dpy, window, ctypes.byref(name)) and name.value:
            return name.value.decode(errors="replace") == TITLE
        return False

    def _watch(self):
        fd = self.xlib.XConnectionNumber(self.dpy)
        event = _MapEvent()
        while not self._stop and self.mapped_at is None:
            if not self.xlib.XPending(self.dpy):
                select.select([fd], [], [], 0.05)
                continue
            self.xlib.XNextEvent(self.dpy, ctypes.byref(event))
            now = time.monotonic()
            if event.type == self.MAP_NOTIFY and self._named_like_the_program(event.window):
                self.mapped_at = now

    def close(self):
        self._stop = True
        self._thread.join()
        self.xlib.XCloseDisplay(self.dpy)


# ---------------------------------------------------------------------------------------------
# The program


def board(volume, sounds):
    channels = [{"id": f"{i:08d}-0000-4000-8000-000000000000", "soundId": s, "volume": volume}
                for i, s in enumerate(sounds)]
    return {"ondrel_theme_index": 0,
            "ondrel_channels_json": json.dumps(channels, separators=(",", ":"))}


def config_with(folder, volume, sounds):
    """A configuration folder whose preferences hold a board of `sounds` at `volume`."""
    config = tempfile.mkdtemp(dir=folder)
    os.makedirs(os.path.join(config, "velkin-mixer"))
    with open(os.path.join(config, "velkin-mixer", "preferences.json"), "w") as f:
        json.dump(board(volume, sounds), f, separators=(",", ":"))
    return config


class Program:
    """One run of a velkin-mixer binary on a restored board; stderr lines timestamped."""

    def __init__(self, binary, surroundings, volume, sounds, env=None):
        self.config = config_with(surroundings.folder, volume, sounds)
        full_env = {"PATH": os.environ["PATH"], "HOME": surroundings.folder,
                    "DISPLAY": surroundings.x.display, "QT_QPA_PLATFORM": "xcb",
                    "XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": surroundings.runtime,
                    "DBUS_SESSION_BUS_ADDRESS": surroundings.bus.address,
                    "PULSE_SERVER": surroundings.pulse.address}
        full_env.update(env or {})
        self.frame_at = None
        self.cpu_at_frame = None
        self.started_at = time.monotonic()
        self.process = subprocess.Popen([binary], env=full_env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read_stderr, daemon=True)
        self._reader.start()

    def _read_stderr(self):
        for line in self.process.stderr:
            if self.frame_at is None and b"frame rendered" in line.lower():
                self.frame_at = time.monotonic()
                # CPU time is what load on a shared machine changes least.
                self.cpu_at_frame = (cpu_seconds(self.pid),
                                     cpu_seconds(self.pid, thread=self.pid))

    @property
    def pid(self):
        return self.process.pid

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self._reader.join(5)
        shutil.rmtree(self.config, ignore_errors=True)


def proc_status(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    kb = lambda key: int(fields[key].split()[0])  # noqa: E731
    return kb("VmRSS") / 1024, kb("VmHWM") / 1024, int(fields["Threads"])


def cpu_seconds(pid, thread=None):
    """CPU time of the process, or of one of its threads."""
    path = f"/proc/{pid}/task/{thread}/stat" if thread else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def mappings(pid, top=12):
    """Resident MiB per mapped file (or kind of anonymous memory), largest first."""
    sizes = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and len(parts) >= 5 and not parts[0].endswith(":"):
                name = os.path.basename(parts[5]) if len(parts) > 5 else "[anonymous]"
            elif parts[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(parts[1])
    ranked = sorted(sizes.items(), key=lambda item: -item[1])
    rest = sum(kb for _, kb in ranked[top:])
    return [(n, kb / 1024) for n, kb in ranked[:top]] + [("everything else", rest / 1024)]


# ---------------------------------------------------------------------------------------------
# Measurements


class Surroundings:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="velkin-figures-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.x = XServer(size="1024x1024x24")
        self.bus = SessionBus(self.folder)
        # PulseAudio's own default rate, as an untouched desktop server runs its sink.
        self.pulse = PulseServer(44100)

    def stop(self):
        self.pulse.stop()
        self.bus.stop()
        self.x.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def start_times(binary, where, sounds, env=None):
    """Seconds from exec to the window mapped and to the first frame drawn, and the CPU
    seconds (whole process, main thread) spent by the first frame."""
    watcher = MapWatcher(where.x.display)
    program = Program(binary, where, 0.2, sounds, env=dict(FRAME_LOG, **(env or {})))
    deadline = time.monotonic() + 60
    while (watcher.mapped_at is None or program.frame_at is None) and \
            time.monotonic() < deadline and program.process.poll() is None:
        time.sleep(0.01)
    watcher.close()
    program.kill()
    mapped = watcher.mapped_at and watcher.mapped_at - program.started_at
    frame = program.frame_at and program.frame_at - program.started_at
    return mapped, frame, program.cpu_at_frame


def playing(binary, where, volume, seconds, env=None, breakdown=False, sounds=SOUNDS):
    """Resident memory a few seconds after the window appeared (every clip built by then),
    the peak so far, threads, and the CPU share over `seconds`."""
    watcher = MapWatcher(where.x.display)
    program = Program(binary, where, volume, sounds, env=env)
    deadline = time.monotonic() + 60
    while watcher.mapped_at is None and time.monotonic() < deadline:
        time.sleep(0.05)
    watcher.close()
    time.sleep(5)  # let start-up work finish before measuring
    rss, _, threads = proc_status(program.pid)
    before, started = cpu_seconds(program.pid), time.monotonic()
    time.sleep(seconds)
    share = (cpu_seconds(program.pid) - before) / (time.monotonic() - started)
    rss_after, peak, _ = proc_status(program.pid)
    parts = mappings(program.pid) if breakdown else None
    program.kill()
    return {"rss": rss, "rss_after": rss_after, "peak": peak, "threads": threads,
            "cpu": share, "mappings": parts}


def stream_opens(binary, where, volume, seconds=5):
    """How many times the program opens SDL's disk output file (one file per output stream)."""
    capture = os.path.join(where.folder, f"streams-{volume}.raw")
    trace = os.path.join(where.folder, f"strace-{volume}.log")
    env = dict(os.environ, DISPLAY=where.x.display,
               XDG_CONFIG_HOME=config_with(where.folder, volume, SOUNDS), QT_QPA_PLATFORM="xcb",
               DBUS_SESSION_BUS_ADDRESS=where.bus.address, SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=capture)
    process = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=openat", "-o", trace, binary],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    with open(f"/proc/{process.pid}/task/{process.pid}/children") as f:
        traced = [int(pid) for pid in f.read().split()]
    for pid in traced:  # ending the program ends strace
        os.kill(pid, signal.SIGTERM)
    process.wait(10)
    with open(trace) as f:
        opens = [line for line in f if capture in line and "= -1" not in line]
    return len(opens)


# ---------------------------------------------------------------------------------------------
# Report


def ms(values):
    values = [v for v in values if v is not None]
    if not values:
        return "never seen"
    return (f"{statistics.median(values) * 1000:5.0f} ms  (of {len(values)}: "
            f"{', '.join(f'{v * 1000:.0f}' for v in sorted(values))})")


def median_of(runs, key):
    return statistics.median(run[key] for run in runs)


def report_starts(binary, where, runs):
    for renderer, env in [("default renderer", {})] + RENDERERS:
        start_times(binary, where, SOUNDS, env)  # warm the page cache and Qt's caches
        for what, sounds in (("7 restored channels", SOUNDS), ("0 channels", [])):
            starts = [start_times(binary, where, sounds, env) for _ in range(runs)]
            print(f"{renderer}, {what}:")
            print(f"   exec -> window mapped: {ms([m for m, _, _ in starts])}")
            print(f"   exec -> first frame:   {ms([f for _, f, _ in starts])}")
            cpu = [c for _, _, c in starts if c]
            print(f"   CPU time by the first frame: process {ms([p for p, _ in cpu])}, "
                  f"main thread {ms([m for _, m in cpu])}")
    print(f"   (load average now: {load_average()})")


def report_memory(binary, where, runs, seconds):
    boards = (("7 playing", 0.2, SOUNDS), ("7 silent", 0.0, SOUNDS), ("0 channels", 0.2, []))
    for renderer, env in [("default renderer", {})] + RENDERERS:
        for what, volume, sounds in boards:
            figures = [playing(binary, where, volume, seconds, env, sounds=sounds)
                       for _ in range(runs)]
            print(f"{what}, {renderer} (medians of {runs}): resident "
                  f"{median_of(figures, 'rss'):.1f} MiB (after {seconds:.0f} s: "
                  f"{median_of(figures, 'rss_after'):.1f} MiB), peak "
                  f"{median_of(figures, 'peak'):.1f} MiB, {figures[0]['threads']} threads, CPU "
                  f"{median_of(figures, 'cpu') * 100:.2f} % of one core; resident of each run: "
                  f"{', '.join(f'{rss:.1f}' for rss in (f['rss'] for f in figures))}")
    breakdown = playing(binary, where, 0.2, 1, breakdown=True)["mappings"]
    print("   largest resident mappings, 7 playing, default renderer:")
    for name, mib in breakdown:
        print(f"     {mib:7.1f} MiB  {name}")
    print(f"   (load average now: {load_average()})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baseline", help="another velkin-mixer to measure the same way")
    parser.add_argument("--cpu-seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--memory-runs", type=int, default=3)
    args = parser.parse_args()
    programs = [("this build", os.path.abspath(os.path.join(args.build, "velkin-mixer")))]
    if args.baseline:
        programs.append(("baseline", os.path.abspath(args.baseline)))
    where = Surroundings()
    try:
        print(f"display: Xvfb {where.x.display} {where.x.size}; audio: private PulseAudio, null "
              f"sink; private session bus; load average at start: {load_average()}")
        for label, binary in programs:
            print(f"\n== {label}: {binary}")
            report_starts(binary, where, args.runs)
            report_memory(binary, where, args.memory_runs, args.cpu_seconds)
            for what, volume in (("7 playing", 0.2), ("7 silent", 0.0)):
                print(f"output streams opened in 5 s, {what} (SDL disk driver, strace): "
                      f"{stream_opens(binary, where, volume)}")
            print(f"   (load average now: {load_average()})")
    finally:
        where.stop()


if __name__ == "__main__":
    main()
