"""Whole-program figures of velkin-mixer under Xvfb: time to first frame, memory, threads,
CPU share while playing and while silent, and how many output streams it opens.

    /usr/bin/python3 bench/app/figures.py <build dir> [--cpu-seconds 30] [--runs 5]

Prints figures only; nothing here passes or fails on a number.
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
from driver import App, XServer  # noqa: E402
from mixer import SEEDED_SOUNDS as SOUNDS  # noqa: E402
TICKS = os.sysconf("SC_CLK_TCK")


def board(volume, sounds=SOUNDS):
    channels = [{"id": f"{i:08d}-0000-4000-8000-000000000000", "soundId": s, "volume": volume}
                for i, s in enumerate(sounds)]
    return {"ondrel_theme_index": 0,
            "ondrel_channels_json": json.dumps(channels, separators=(",", ":"))}


def config_with(folder, volume, sounds=SOUNDS):
    config = tempfile.mkdtemp(dir=folder)
    os.makedirs(os.path.join(config, "velkin-mixer"))
    with open(os.path.join(config, "velkin-mixer", "preferences.json"), "w") as f:
        json.dump(board(volume, sounds), f, separators=(",", ":"))
    return config


def proc_status(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["Threads"])


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def first_frame(binary, display, folder, volume, sounds=SOUNDS):
    """Seconds from exec to the window being mapped (xdotool, polled every 5 ms) and to the
    first frame the scene graph reports as rendered (its own render-timing log line)."""
    config = config_with(folder, volume, sounds)
    env = {"QSG_RENDER_TIMING": "1", "QT_LOGGING_RULES": "qt.scenegraph.time.renderloop=true"}
    app = App(binary, display, config, folder, audio_driver="dummy", extra_env=env)
    mapped = None
    frame = None
    deadline = time.monotonic() + 30
    while (mapped is None or frame is None) and time.monotonic() < deadline:
        now = time.monotonic() - app.started_at
        if mapped is None and app.find_window():
            mapped = now
        if frame is None and "frame rendered" in app.stderr().lower():
            frame = now
        time.sleep(0.005)
    app.kill()
    return mapped, frame


def steady(binary, display, folder, volume, seconds, sounds=SOUNDS):
    config = config_with(folder, volume, sounds)
    app = App(binary, display, config, folder, audio_driver="disk", audio_path=os.devnull)
    app.wait_window()
    time.sleep(3)  # let start-up work finish before measuring
    rss, threads = proc_status(app.pid)
    before, started = cpu_seconds(app.pid), time.monotonic()
    time.sleep(seconds)
    share = (cpu_seconds(app.pid) - before) / (time.monotonic() - started)
    rss_after, _ = proc_status(app.pid)
    app.kill()
    return rss, rss_after, threads, share


def stream_opens(binary, display, folder, volume, seconds=5):
    """How many times the program opens SDL's disk output file (one file per output stream)."""
    config = config_with(folder, volume)
    capture = os.path.join(folder, f"streams-{volume}.raw")
    trace = os.path.join(folder, f"strace-{volume}.log")
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=config, SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=capture, QT_QPA_PLATFORM="xcb")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--cpu-seconds", type=float, default=30)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    binary = os.path.abspath(os.path.join(args.build, "velkin-mixer"))
    folder = tempfile.mkdtemp(prefix="velkin-figures-")
    x = XServer()
    try:
        print(f"program: {binary}")
        print(f"display: Xvfb {x.display}, {x.size}; audio: SDL disk driver to /dev/null "
              "(dummy for start-up runs)")
        runs = [first_frame(binary, x.display, folder, 0.2) for _ in range(args.runs)]
        mapped = [m for m, _ in runs if m is not None]
        frames = [f for _, f in runs if f is not None]
        print(f"start to window mapped, 7 restored playing channels (median of {len(mapped)}): "
              f"{statistics.median(mapped) * 1000:.0f} ms "
              f"(all: {', '.join(f'{m * 1000:.0f}' for m in mapped)})" if mapped else
              "start to window mapped: window never appeared")
        print(f"start to first frame rendered, same (median of {len(frames)}): "
              f"{statistics.median(frames) * 1000:.0f} ms "
              f"(all: {', '.join(f'{f * 1000:.0f}' for f in frames)})" if frames else
              "start to first frame rendered: no render-timing line seen")
        empty = [first_frame(binary, x.display, folder, 0.0, []) for _ in range(args.runs)]
        empty_frames = [f for _, f in empty if f is not None]
        if empty_frames:
            print(f"for comparison, start to first frame with an empty board (median of "
                  f"{len(empty_frames)}): {statistics.median(empty_frames) * 1000:.0f} ms")
        for label, volume, sounds in (("7 playing at 0.2", 0.2, SOUNDS),
                                      ("7 silent", 0.0, SOUNDS), ("empty board", 0.0, [])):
            rss, rss_after, threads, share = steady(binary, x.display, folder, volume,
                                                    args.cpu_seconds, sounds)
            print(f"{label}: resident {rss:.1f} MB (after {args.cpu_seconds:.0f} s: "
                  f"{rss_after:.1f} MB), {threads} threads, CPU {share * 100:.2f} % of one core "
                  f"over {args.cpu_seconds:.0f} s")
        for label, volume in (("7 playing", 0.2), ("7 silent", 0.0)):
            print(f"output streams opened in 5 s, {label} (openat of SDL's disk file, strace): "
                  f"{stream_opens(binary, x.display, folder, volume)}")
    finally:
        x.stop()
        subprocess.run(["rm", "-rf", folder])


if __name__ == "__main__":
    main()
