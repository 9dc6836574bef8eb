"""The measurements behind the output design: the engine's seven-loop mix played through SDL2's
PulseAudio driver at several callback sizes and through libpulse at several buffer shapes, on a
private PulseAudio server with a 48 kHz null sink. For each: our CPU, the server's CPU, their
sum, our context switches per second, the stream's buffer and sink latency, and how long a play,
a volume change and a pause take to reach the sink (monitor onset plus the sink's render-ahead).

    /usr/bin/python3 bench/output/choice.py <build dir> [--seconds 20] [--trials 8]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pulse_lab import PulseServer, cpu_seconds, playback_streams, sink_latency_ms  # noqa: E402

CONFIGS = [
    ("SDL2, 1024-frame callback (before)", ["--output=sdl", "--sdl-frames=1024"]),
    ("SDL2, 4096-frame callback", ["--output=sdl", "--sdl-frames=4096"]),
    ("SDL2, 8192-frame callback", ["--output=sdl", "--sdl-frames=8192"]),
    ("libpulse, adjust-latency 120 ms + request 20 ms",
     ["--output=pulse", "--queue-ms=120", "--request-ms=20", "--adjust-latency=1"]),
    ("libpulse, 100 ms + request 25 ms", ["--output=pulse", "--queue-ms=100", "--request-ms=25"]),
    ("libpulse, 80 ms + request 40 ms", ["--output=pulse", "--queue-ms=80", "--request-ms=40"]),
    ("libpulse, 70 ms + request 5 ms", ["--output=pulse", "--queue-ms=70", "--request-ms=5"]),
    ("libpulse, 65 ms + request 5 ms (chosen)",
     ["--output=pulse", "--queue-ms=65", "--request-ms=5"]),
    ("libpulse, 60 ms + request 5 ms", ["--output=pulse", "--queue-ms=60", "--request-ms=5"]),
]


def load_run(probe, server, args, voices, seconds):
    env = dict(os.environ, **server.env())
    env.pop("SDL_AUDIODRIVER", None)
    process = subprocess.Popen([probe, *args, "load", f"--voices={voices}",
                                f"--seconds={seconds}"], env=env, stdout=subprocess.PIPE,
                               text=True)
    line = process.stdout.readline()
    assert line.strip() == "window-start", line
    server_before = cpu_seconds(server.pid)
    time.sleep(min(2, seconds / 2))
    streams = playback_streams(server)
    sink = sink_latency_ms(server)
    line = process.stdout.readline()
    server_cpu = cpu_seconds(server.pid) - server_before
    figures = json.loads(process.stdout.readline())
    process.wait(30)
    figures.update(server_cpu_s=server_cpu, streams=streams, sink_configured_ms=sink)
    return figures


def control_run(probe, server, args, trials):
    env = dict(os.environ, **server.env())
    out = subprocess.run([probe, *args, "control", f"--trials={trials}"], env=env,
                         capture_output=True, text=True, timeout=600).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--trials", type=int, default=8)
    parser.add_argument("--only", type=int, nargs="*")
    args = parser.parse_args()
    probe = os.path.abspath(os.path.join(args.build, "bench", "output_probe"))
    assets = os.path.abspath(os.path.join(args.build, "assets", "audio"))
    print(f"load average at start: {os.getloadavg()[0]:.1f}")
    server = PulseServer(48000)
    try:
        for index, (label, config) in enumerate(CONFIGS):
            if args.only and index not in args.only:
                continue
            config = [*config, f"--assets={assets}"]
            f = load_run(probe, server, config, 7, args.seconds)
            wall = f["wall_s"]
            own, srv = 100 * f["cpu_s"] / wall, 100 * f["server_cpu_s"] / wall
            stream = f["streams"][0] if f["streams"] else {}
            controls = control_run(probe, server, config, args.trials)
            ahead = f["sink_configured_ms"] or 0
            heard = "; ".join(
                f"{c['control']} {c['median_ms'] + ahead:.0f}/{c['max_ms'] + ahead:.0f} ms"
                if "median_ms" in c else f"{c['control']} missed" for c in controls)
            underruns = f"; underruns {f['underruns']}" if f.get("underruns", -1) >= 0 else ""
            print(f"{label}: own {own:.2f} %, server {srv:.2f} %, sum {own + srv:.2f} % of one "
                  f"core; own switches {f['switches'] / wall:.0f}/s{underruns}; buffer "
                  f"{stream.get('buffer_ms', 0):.0f} ms, sink {ahead:.0f} ms; heard after "
                  f"(median/max of {args.trials}) {heard}", flush=True)
    finally:
        server.stop()
    print(f"load average at end: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
