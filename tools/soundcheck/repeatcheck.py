#!/usr/bin/python3
"""Plays every catalog sound alone through the engine, offline, as the program plays it (the
velkin-render tool), and measures how the render repeats: once as the exact loop, once varied.
Prints a table, checks it against targets/playback.py (--check) and draws each render's
spectrogram and repetition (--pictures DIR).

    repeatcheck.py                                 # 10 minutes of each sound, the table
    repeatcheck.py --check --pictures build/soundcheck
    repeatcheck.py --enforced-only --varied board --minutes 2.5 --check   # what `make test` runs
"""

import argparse
import concurrent.futures
import math
import multiprocessing
import os
import pathlib
import sys
import time
from dataclasses import dataclass
from typing import Optional

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import pictures  # noqa: E402
import playback  # noqa: E402
from measures import Loop  # noqa: E402
from repetition import Repetition, repetition  # noqa: E402
from soundcheck import audio_files, in_family_order  # noqa: E402
from splices import SpliceJudgement, judge_splices  # noqa: E402
from targets import family_of  # noqa: E402
from targets import playback as goals  # noqa: E402
from texture_match import TextureMatch, match_texture, statistics_of  # noqa: E402

SKIP_S = 1.0
DEFAULT_BOARD = ("wind", "ocean", "rain", "thunder", "fire", "forest", "birds")


@dataclass
class SoundResult:
    sound: str
    loop_s: float
    exact: playback.ExactPlayback
    exact_repetition: Repetition
    varied_repetition: Optional[Repetition] = None
    splices: Optional[SpliceJudgement] = None
    texture: Optional[TextureMatch] = None

    @property
    def period_off_loop_s(self):
        """How far the exact render's best lag lies from a whole number of loops."""
        period = self.exact_repetition.period_s
        loops = max(1, round(period / self.loop_s))
        return abs(period - loops * self.loop_s)


@dataclass(frozen=True)
class Task:
    path: pathlib.Path
    seconds: float
    renderer: pathlib.Path
    vary: bool
    pictures: Optional[pathlib.Path]
    seed: int


def measure_sound(task):
    """Both renders of one sound, measured. A ten-minute render and what is derived from it
    take a few GB, so each is let go of as soon as it is measured."""
    own = Loop.read(task.path)
    sound, family = own.name, family_of(own.name)
    exact_frames = playback.render(task.renderer, sound, task.seconds, vary=False, assets=task.path.parent)
    exact = playback.compare_exact(exact_frames, own)
    one_pass = exact.one_pass(exact_frames)
    # From after the fade-in: the voice's start is no moment of the sound.
    exact_loop = playback.as_loop(exact_frames, sound, skip_s=SKIP_S)
    del exact_frames
    result = SoundResult(sound, own.seconds, exact, repetition(exact_loop))
    images = [("exact loop", pictures.spectrogram_image(exact_loop))] if task.pictures else []
    if task.vary:
        # Against the file as the program plays it, for as long: both sides measured alike.
        exact_statistics = statistics_of(exact_loop, family)
        passes = exact_loop.seconds / own.seconds
        del exact_loop
        varied_frames = playback.render(task.renderer, sound, task.seconds, vary=True, assets=task.path.parent,
                                        seed=task.seed)
        varied_loop = playback.as_loop(varied_frames, sound, skip_s=SKIP_S)
        del varied_frames
        result.varied_repetition = repetition(varied_loop)
        result.splices = judge_splices(varied_loop, one_pass, skip_s=0.0)
        result.texture = match_texture(exact_statistics, statistics_of(varied_loop, family),
                                       passes=passes)
        if task.pictures:
            images.append(("varied", pictures.spectrogram_image(varied_loop)))
    if task.pictures:
        pictures.draw_render(result, images, task.seconds, task.pictures / f"{sound}_render.png")
    return result


# The table -------------------------------------------------------------------------------


def cell(value, width, pattern):
    text = "-" if value is None or (isinstance(value, float) and math.isnan(value)) else pattern.format(value)
    return text.rjust(width)


def texture_cell(match):
    if match is None:
        return None
    return "same" if match.unchanged else f"{len(match.changed)} changed"


# (heading, width, format, value of a result); None where it was not measured
EXACT_COLUMNS = (
    ("loop", 5, "{:.1f}", lambda r: r.loop_s),
    ("period", 6, "{:.2f}", lambda r: r.exact_repetition.periodicity),
    ("at", 6, "{:.2f}", lambda r: r.exact_repetition.period_s),
    ("recur", 6, "{:.0%}", lambda r: r.exact_repetition.recurrence),
    ("equal", 7, "{:.2g}", lambda r: r.exact.largest_difference),
    ("file", 6, "{:.0f}", lambda r: r.exact.file_difference_db),
)
VARIED_COLUMNS = (
    ("period", 6, "{:.2f}", lambda r: r.varied_repetition.periodicity),
    ("at", 6, "{:.2f}", lambda r: r.varied_repetition.period_s),
    ("recur", 6, "{:.0%}", lambda r: r.varied_repetition.recurrence),
    ("step", 5, "{:.2f}", lambda r: r.splices.step),
    ("p99.9", 5, "{:.2f}", lambda r: max(r.splices.level_over_rare, r.splices.colour_over_rare)),
    ("click", 6, "{:+.1f}", lambda r: r.splices.click),
    ("texture", 9, "{}", lambda r: texture_cell(r.texture)),
)

LEGEND = """\
exact: the exact endless loop, as the engine plays it with variation off | varied: variation on
loop: the file's length, s | period: best mean similarity of a 2 s moment (40-band envelope
spectrogram) with the one a fixed lag later, over lags of 2-120 s in 5 ms steps | at: that lag,
s | recur: share of moments matched >= 0.9 by one 2-120 s after them (of the moments that have
120 s after them) | equal: largest difference of a sample from the decoded file | file: rms
difference from the file (resampled as a loop where its rate is not 48 kHz), dB re the file |
step: largest level or colour step between neighbouring 50 ms frames, re the file's largest |
p99.9: the same re the file's 99.9th percentile | click: sharpest sample step or unannounced
1 ms burst, dB over the file's sharpest | texture: loop statistics of the varied render
against the exact one's, the file as played for as long (texture_match.py)"""


def print_heading(vary):
    exact = " ".join(h.rjust(w) for h, w, _, _ in EXACT_COLUMNS)
    varied = " ".join(h.rjust(w) for h, w, _, _ in VARIED_COLUMNS)
    print(" " * 12 + "exact loop".center(len(exact)) + (" | " + "varied".center(len(varied)) if vary else ""))
    print("sound".ljust(12) + exact + (" | " + varied if vary else ""), flush=True)


def print_row(result, vary):
    row = result.sound.ljust(12) + " ".join(cell(v(result), w, p) for _, w, p, v in EXACT_COLUMNS)
    if vary and result.varied_repetition is not None:
        row += " | " + " ".join(cell(v(result), w, p) for _, w, p, v in VARIED_COLUMNS)
    print(row, flush=True)


# The check -------------------------------------------------------------------------------


def check(results):
    """Every target row against the results; returns the number of enforced misses. Misses of
    rows not yet enforced are shown one line a row."""
    by_name = {r.sound: r for r in results}
    enforced = shown = 0
    rows = [(True, t) for t in goals.exact_targets(results)]
    rows += [(goals.VARIATION_ENFORCED and t.measure not in goals.SHOWN_ONLY, t)
             for t in goals.varied_targets(results)]
    for is_enforced, target in rows:
        misses = [(sound, target.measure.of(by_name[sound])) for sound in target.sounds]
        misses = [(sound, value) for sound, value in misses if math.isnan(value) or not target.holds(value)]
        if is_enforced:
            for sound, value in misses:
                print(f"FAIL    {sound:12s} {target.measure.name} = {value:.4g}, wants {target.bound()} "
                      f"({target.why})")
                for detail in details(by_name[sound], target):
                    print(f"{'':20s}{detail}")
            enforced += len(misses)
        elif misses:
            print(f"not yet {target.measure.name} wants {target.bound()} ({target.why}): {len(misses)} of "
                  f"{len(target.sounds)} sounds miss")
            for sound, value in misses:
                print(f"{'':8s}{sound:12s} {value:.4g}  {'; '.join(details(by_name[sound], target))}".rstrip())
            shown += len(misses)
    state = "enforced" if goals.VARIATION_ENFORCED else "not yet enforced (targets/playback.py)"
    print(f"{enforced} enforced target(s) missed; {shown} missed that are not yet enforced "
          f"(varied playback: {state})")
    return enforced


def details(result, target):
    if target.measure is goals.TEXTURE and result.texture:
        return [c.describe() for c in result.texture.changed]
    if target.measure is goals.STEP and result.splices:
        return [f"at {result.splices.where_s:.2f} s of the render"]
    if target.measure is goals.CLICK and result.splices:
        return [f"at {result.splices.click_at_s:.3f} s of the render"]
    return []


# Running ---------------------------------------------------------------------------------


def tasks_for(args):
    files = in_family_order(audio_files(args.assets))
    wanted = args.only or (DEFAULT_BOARD if args.board else None)
    if wanted:
        unknown = set(wanted) - {p.stem for p in files}
        if unknown:
            sys.exit(f"no such sound in {args.assets}: {', '.join(sorted(unknown))}")
        files = [p for p in files if p.stem in wanted]
    varied = {p.stem for p in files} if args.varied == "all" else set(DEFAULT_BOARD)
    return [Task(p, 60.0 * args.minutes, args.renderer, not args.exact_only and p.stem in varied, args.pictures,
                 args.seed) for p in files]


def default_jobs(minutes):
    """As many processes as the free memory holds: measuring a render takes up to about
    0.22 GB a minute of it (the spectra of the whole are taken at once)."""
    try:
        with open("/proc/meminfo") as info:
            free_kb = next(int(line.split()[1]) for line in info if line.startswith("MemAvailable:"))
    except (OSError, StopIteration, ValueError):
        free_kb = 8 << 20
    per_job_kb = (0.22 * minutes + 0.4) * (1 << 20)
    return max(1, min(6, os.cpu_count() or 1, int(0.8 * free_kb / per_job_kb)))


def run(tasks, jobs):
    """Measures each sound in a process of its own, yielding results in the tasks' order."""
    # One BLAS thread per process: the processes are the parallelism.
    os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
    context = multiprocessing.get_context("spawn")
    # A process per sound: one that measured a sound before holds on to memory it freed.
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs, mp_context=context,
                                                max_tasks_per_child=1) as pool:
        # The sounds with two renders first, so that none of them is left to run alone at the end.
        started = {id(t): pool.submit(measure_sound, t) for t in sorted(tasks, key=lambda t: not t.vary)}
        for task in tasks:
            yield started[id(task)].result()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--renderer", type=pathlib.Path, default=playback.DEFAULT_RENDERER)
    parser.add_argument("--assets", type=pathlib.Path, default=playback.REPO / "build" / "assets" / "audio")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--only", nargs="*", help="sound ids to measure")
    parser.add_argument("--board", action="store_true", help="the seven sounds of the default board only")
    parser.add_argument("--exact-only", action="store_true", help="the exact loop only (no varied render)")
    parser.add_argument("--varied", choices=("all", "board"), default="all",
                        help="which sounds get a varied render as well: all, or the default board's seven")
    parser.add_argument("--enforced-only", action="store_true",
                        help="only what enforced targets need: the varied render once its targets are enforced")
    parser.add_argument("--seed", type=int, default=1,
                        help="the variation's seed, so that a run can be repeated (0: a new one every run)")
    parser.add_argument("--pictures", type=pathlib.Path, help="write one PNG per sound here")
    parser.add_argument("--check", action="store_true", help="fail on any missed enforced target")
    parser.add_argument("--jobs", type=int, help="processes at once (default: as many as the free memory holds)")
    args = parser.parse_args()

    started = time.monotonic()
    args.jobs = args.jobs or default_jobs(args.minutes)
    if args.enforced_only and not goals.VARIATION_ENFORCED:
        args.exact_only = True
    tasks = tasks_for(args)
    if args.pictures:
        args.pictures.mkdir(parents=True, exist_ok=True)
    seed = f"seed {args.seed}" if args.seed else "a new seed"
    print(f"{args.minutes:g} minutes of each sound alone, rendered by {args.renderer} (variation: {seed})")
    print_heading(not args.exact_only)
    results = []
    for result in run(tasks, args.jobs):
        print_row(result, not args.exact_only)
        results.append(result)
    print()
    print(LEGEND)
    if args.pictures:
        print(f"\npictures in {args.pictures}")
    misses = check(results) if args.check else 0
    print(f"({time.monotonic() - started:.1f} s, {args.jobs} processes)")
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
