"""Private PulseAudio servers and what they can tell about a client, for the output figures.

Every server is started by tests/pulse/private_pulse.sh (a null sink at a given rate, its own
socket and folders); CPU figures are CPU time from /proc, never wall-clock shares of a busy
machine.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """CPU time of a process's threads, to the nanosecond: the scheduler's own count per thread
    (schedstat), since utime + stime tick in hundredths of a second, as coarse over a 20 s window
    as the differences measured. A thread that ends takes its time with it, so windows start
    once start-up's threads are gone; without schedstat, falls back to the ticks."""
    total, counted = 0, False
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        tasks = []
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
                counted = True
        except (FileNotFoundError, ProcessLookupError):
            continue
    if counted:
        return total / 1e9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def thread_switches(pid):
    """Context switches per thread of a process: {tid: (name, voluntary + involuntary)}."""
    switches = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except FileNotFoundError:
            continue  # the thread ended meanwhile
        switches[tid] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]) +
                         int(fields["nonvoluntary_ctxt_switches"]))
    return switches


def resident_and_threads(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["Threads"])


class PulseServer:
    """A private PulseAudio server with a null sink at `rate` as its default sink. Started
    again after a kill, it comes back on the same socket, as a restarted desktop server does."""

    def __init__(self, rate, start=True):
        self.rate = rate
        self.folder = tempfile.mkdtemp(prefix="velkin-pulse-")
        self.address = f"unix:{self.folder}/native"
        self.name = f"PulseAudio {rate / 1000:g} kHz"
        self.pid = None
        if start:
            self.start()

    def start(self):
        out = subprocess.run([os.path.join(ROOT, "tests", "pulse", "private_pulse.sh"),
                              self.folder, str(self.rate)], capture_output=True, text=True,
                             check=True)
        self.pid = int(out.stdout.split()[0])

    def running(self):
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except (FileNotFoundError, TypeError):
            return False

    def kill(self, sig=signal.SIGKILL):
        """Ends the server (a crash, by default) and waits until it is gone."""
        if self.pid is not None:
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                pass
            deadline = time.monotonic() + 10
            while self.running() and time.monotonic() < deadline:
                time.sleep(0.01)

    def env(self):
        return {"PULSE_SERVER": self.address}

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=dict(os.environ, **self.env()),
                              capture_output=True, text=True, timeout=10).stdout

    def stop(self):
        self.kill(signal.SIGTERM)
        self.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class SessionBus:
    """A private D-Bus session bus, as a desktop session gives its programs."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, cwd=folder)
        self.address = self.process.stdout.readline().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait()


def playback_streams(server):
    """Each playback stream: its buffer and sink latency (ms), sample spec and properties."""
    streams = []
    for block in server.pactl("list", "sink-inputs").split("Sink Input #")[1:]:
        def grab(pattern):
            found = re.search(pattern, block)
            return found.group(1) if found else None
        streams.append({
            "buffer_ms": int(grab(r"Buffer Latency: (\d+) usec") or 0) / 1000,
            "sink_ms": int(grab(r"Sink Latency: (\d+) usec") or 0) / 1000,
            "spec": grab(r"Sample Specification: (.*)"),
            "app": grab(r'application.name = "(.*)"'),
        })
    return streams


def sink_latency_ms(server):
    """The default sink's configured latency: how far ahead of its clock it renders."""
    found = re.search(r"Latency: \d+ usec, configured (\d+) usec", server.pactl("list", "sinks"))
    return int(found.group(1)) / 1000 if found else None
