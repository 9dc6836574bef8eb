"""Whole-program figures on a real sound server: velkin-mixer under Xvfb playing 0, 4 and 7 of
its seven channels through a private PulseAudio server with a null sink at 44.1 kHz and at
48 kHz; control-to-sound latency; the server crashing under it and a late server.

    /usr/bin/python3 bench/output/figures.py <build dir> [--runs 3] [--seconds 20]
                     [--silent-seconds 60] [--restarts 20]

CPU figures are CPU time (the scheduler's per-thread count) over the window, as a share of one core,
medians of --runs; the machine's load average is printed with them. Take them on an idle
machine, as a listener's usually is: with other work keeping the cores awake, each of our
wake-ups costs far less (on this project's 2-core VM, 7 playing measured 3.9 % idle and 0.6 %
beside two busy loops). Prints figures only.
"""

import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
from driver import XServer  # noqa: E402
from mixer import SEEDED_SOUNDS  # noqa: E402
from pulse_lab import (PulseServer, cpu_seconds, playback_streams, resident_and_threads,  # noqa
                       sink_latency_ms, thread_switches)


def config_home(folder, playing):
    """A saved board of the seven default sounds, the first `playing` of them audible."""
    home = tempfile.mkdtemp(dir=folder)
    os.makedirs(os.path.join(home, "velkin-mixer"))
    channels = [{"id": f"{i:08d}-0000-4000-8000-000000000000", "soundId": s,
                 "volume": 0.2 if i < playing else 0.0} for i, s in enumerate(SEEDED_SOUNDS)]
    with open(os.path.join(home, "velkin-mixer", "preferences.json"), "w") as f:
        json.dump({"ondrel_theme_index": 0,
                   "ondrel_channels_json": json.dumps(channels, separators=(",", ":"))}, f)
    return home


class Program:
    def __init__(self, binary, display, folder, playing, server_address):
        # A runtime folder and no session bus of the user's: a copy of the program already
        # running for them would otherwise be asked to show its window, and this one end.
        runtime = tempfile.mkdtemp(dir=folder)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=config_home(folder, playing), PULSE_SERVER=server_address,
                   XDG_RUNTIME_DIR=runtime,
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/no-bus")
        env.pop("SDL_AUDIODRIVER", None)
        self.stderr_path = os.path.join(folder, f"stderr-{time.monotonic_ns()}.txt")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                                            stderr=err, cwd=folder)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.alive():
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def ours(streams):
    return [s for s in streams if s["app"] == "Velkin Mixer"]


def settle(pid, at_least=5, at_most=60):
    """Waits until start-up is over: the program used under 3 % of a core over the last two
    seconds (on a loaded machine the window and the loads take a while)."""
    started = time.monotonic()
    before = cpu_seconds(pid)
    while time.monotonic() - started < at_most:
        time.sleep(2)
        after = cpu_seconds(pid)
        if after - before < 0.06 and time.monotonic() - started >= at_least:
            return
        before = after


def measure(binary, display, folder, server, playing, seconds):
    program = Program(binary, display, folder, playing, server.address)
    try:
        settle(program.pid)
        switches_before = thread_switches(program.pid)
        own_before, server_before = cpu_seconds(program.pid), cpu_seconds(server.pid)
        started = time.monotonic()
        time.sleep(min(3, seconds / 2))
        streams = ours(playback_streams(server))
        sink = sink_latency_ms(server)
        time.sleep(max(0, seconds - (time.monotonic() - started)))
        wall = time.monotonic() - started
        own = (cpu_seconds(program.pid) - own_before) / wall
        srv = (cpu_seconds(server.pid) - server_before) / wall
        switches_after = thread_switches(program.pid)
        per_thread = {tid: (name, (after - switches_before.get(tid, (name, 0))[1]) / wall)
                      for tid, (name, after) in switches_after.items()}
        rss, threads = resident_and_threads(program.pid)
        return {"own": own, "server": srv, "streams": len(streams),
                "buffer_ms": streams[0]["buffer_ms"] if streams else None,
                "sink_ms": sink if streams else None,
                "wakes": sum(w for _, w in per_thread.values()),
                "busiest": max(per_thread.values(), key=lambda p: p[1]),
                "rss": rss, "threads": threads, "alive": program.alive()}
    finally:
        program.stop()


def median(runs, key):
    values = [r[key] for r in runs if r[key] is not None]
    return statistics.median(values) if values else None


def report_playing(label, runs, seconds):
    own, srv = median(runs, "own") * 100, median(runs, "server") * 100
    buffer_ms = median(runs, "buffer_ms")
    busiest = max((r["busiest"] for r in runs), key=lambda p: p[1])
    latency = (f"stream buffer {buffer_ms:.0f} ms + sink {median(runs, 'sink_ms'):.0f} ms"
               if buffer_ms is not None else "no stream")
    print(f"  {label}: own {own:.3f} %, server {srv:.3f} %, sum {own + srv:.3f} % of one core; "
          f"streams {median(runs, 'streams'):.0f}; {latency}; own wake-ups "
          f"{median(runs, 'wakes'):.1f}/s (busiest thread: {busiest[0]} {busiest[1]:.2f}/s); "
          f"resident {median(runs, 'rss'):.0f} MB; threads {median(runs, 'threads'):.0f} "
          f"(median of {len(runs)} x {seconds:.0f} s)", flush=True)


def control_latency(build, server):
    probe = os.path.join(build, "bench", "output_probe")
    out = subprocess.run([probe, f"--assets={os.path.join(build, 'assets', 'audio')}",
                          "control", "--trials=8"], env=dict(os.environ, **server.env()),
                         capture_output=True, text=True, timeout=600).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def wait_for_our_stream(server, limit=10):
    """Seconds until the program's stream shows up on the server; None if it never did."""
    since = time.monotonic()
    while time.monotonic() - since < limit:
        if ours(playback_streams(server)):
            return time.monotonic() - since
        time.sleep(0.02)
    return None


def restarts(binary, display, folder, count):
    server = PulseServer(48000)
    program = Program(binary, display, folder, 7, server.address)
    back_after = []
    try:
        settle(program.pid)
        for _ in range(count):
            server.kill()
            time.sleep(0.5)
            server.start()
            back_after.append(wait_for_our_stream(server))
            if not program.alive():
                break
        said = [line for line in program.stderr().splitlines() if "sound server" in line]
        heard = [b for b in back_after if b is not None]
        print(f"  {len(back_after)} server crashes (SIGKILL, back 0.5 s later) while 7 play: "
              f"program {'still running' if program.alive() else 'DIED'}; its stream back "
              f"after median {statistics.median(heard) * 1000:.0f} ms, slowest "
              f"{max(heard) * 1000:.0f} ms of the server's return; never back: "
              f"{back_after.count(None)}; lines on stderr about it: {len(said)}", flush=True)
    finally:
        program.stop()
        server.stop()


def late_server(binary, display, folder):
    server = PulseServer(48000, start=False)
    program = Program(binary, display, folder, 7, server.address)
    try:
        settle(program.pid)
        before = thread_switches(program.pid)
        time.sleep(5)
        after = thread_switches(program.pid)
        busiest = max(((name, (n - before.get(tid, (name, 0))[1]) / 5)
                       for tid, (name, n) in after.items()), key=lambda p: p[1])
        server.start()
        took = wait_for_our_stream(server)
        print(f"  started with no server: {'running' if program.alive() else 'DIED'}; busiest "
              f"thread while waiting: {busiest[0]} {busiest[1]:.2f} wake-ups/s; playing "
              + (f"{took * 1000:.0f} ms after a server appeared" if took is not None
                 else "NOT within 10 s of a server appearing"), flush=True)
    finally:
        program.stop()
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--silent-seconds", type=float, default=60)
    parser.add_argument("--restarts", type=int, default=20)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    binary = os.path.join(build, "velkin-mixer")
    folder = tempfile.mkdtemp(prefix="velkin-output-figures-")
    x = XServer()
    try:
        print(f"program: {binary} under Xvfb {x.display}; load average "
              f"{os.getloadavg()[0]:.1f} at start", flush=True)
        for rate in (44100, 48000):
            server = PulseServer(rate)
            try:
                print(f"{server.name} null sink:", flush=True)
                for playing in (0, 4, 7):
                    seconds = args.silent_seconds if playing == 0 else args.seconds
                    runs = [measure(binary, x.display, folder, server, playing, seconds)
                            for _ in range(args.runs)]
                    report_playing(f"{playing} playing", runs, seconds)
                ahead = median(runs, "sink_ms") or 0
                for r in control_latency(build, server):
                    if "median_ms" in r and "server's clock" in r["control"]:
                        # A rewrite is played from the sink's buffer: the monitor has it long
                        # before the sink plays it; the server's own latency dates it.
                        print(f"  control call to sound, {r['control']} (ramp included): "
                              f"median {r['median_ms']:.0f} ms, slowest {r['max_ms']:.0f} ms "
                              f"of {r['n']}", flush=True)
                    elif "median_ms" in r and r["control"] == "play from silence":
                        # A stream that starts on a sink with nothing queued is played from
                        # its first frame on; the render-ahead is the most it can wait.
                        print(f"  control call to sound, {r['control']} (ramp included): median "
                              f"{r['median_ms']:.0f} ms, slowest {r['max_ms']:.0f} ms of {r['n']} "
                              f"to the sink's monitor, + at most the sink's {ahead:.0f} ms "
                              f"render-ahead", flush=True)
                    elif "median_ms" in r:
                        print(f"  control call to sound, {r['control']} (engine + output, ramp "
                              f"included): median {r['median_ms'] + ahead:.0f} ms, slowest "
                              f"{r['max_ms'] + ahead:.0f} ms of {r['n']} (reached the sink's "
                              f"monitor + the sink's {ahead:.0f} ms render-ahead)", flush=True)
                    else:
                        print(f"  control call to sound, {r['control']}: never heard", flush=True)
            finally:
                server.stop()
        print("sound server gone and back (48 kHz):", flush=True)
        restarts(binary, x.display, folder, args.restarts)
        late_server(binary, x.display, folder)
        print(f"load average at end: {os.getloadavg()[0]:.1f}")
    finally:
        x.stop()
        subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    main()
