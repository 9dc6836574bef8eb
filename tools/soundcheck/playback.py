"""One sound played alone through the engine, offline, as the program plays it (the
velkin-render tool), and how its exact-loop render compares with its file."""

import pathlib
import subprocess
from dataclasses import dataclass

import numpy as np
from scipy import signal
from scipy.fft import next_fast_len

from measures import ENVELOPE_RATE, Loop, db

PROGRAM_RATE = 48000
# The voice fades in when it starts; the file is compared from a moment after that.
FADE_IN_S = 0.1
REPO = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_RENDERER = REPO / "build" / "tools" / "render" / "velkin-render"


def render(renderer, sound, seconds, vary, assets=None, seed=None):
    """The render's stereo frames, float32, rows of (left, right). Without a seed the variation
    takes a new one, as the program does every run."""
    command = [str(renderer), "--seconds", f"{seconds:g}", "--out", "-", sound]
    if not vary:
        command.insert(1, "--exact")
    if seed:
        command[1:1] = ["--seed", str(seed)]
    if assets:
        command[1:1] = ["--assets", str(assets)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {done.stderr.decode(errors='replace').strip()}")
    frames = np.frombuffer(done.stdout, dtype=np.float32).reshape(-1, 2)
    expected = int(round(seconds * PROGRAM_RATE))
    if len(frames) != expected:
        raise RuntimeError(f"{sound}: the render holds {len(frames)} frames, not {expected}")
    return frames


def as_loop(frames, name="", skip_s=0.0):
    """The render from `skip_s` on, as a Loop for the measures (in float32: ten minutes and
    their spectra take GBs), cut a little short (at most a few tenths of a percent) to a length
    whose transforms are quick: the measures take the spectrum of the whole, and a length with
    a large prime factor takes many times longer."""
    start = int(round(skip_s * PROGRAM_RATE))
    per_envelope = int(PROGRAM_RATE / ENVELOPE_RATE)
    length = quick_length((len(frames) - start) // per_envelope) * per_envelope
    return Loop(frames[start:start + length, 0], frames[start:start + length, 1], PROGRAM_RATE, name=name,
                dtype=np.float32)


def quick_length(n):
    """The longest length up to n that the FFT takes quickly (no large prime factor)."""
    m = n
    while next_fast_len(m) != m:
        m -= 1
    return m


@dataclass
class ExactPlayback:
    """How the exact-loop render compares with the file it plays."""

    pass_frames: int  # the loop's length at the program's rate
    loop_to_loop: float  # largest change of a sample from one pass to the next
    largest_difference: float  # largest difference of a sample from the file's
    file_difference_db: float  # rms difference from the file, dB re the file
    at_program_rate: bool  # whether the file is at the program's rate (played as decoded)

    def one_pass(self, frames):
        """One pass of the loop as the program plays it, from after the fade-in: a Loop at the
        program's rate whose wrap is the seam as heard (where the pass starts does not matter
        to a loop)."""
        start = int(round(FADE_IN_S * PROGRAM_RATE))
        end = start + self.pass_frames
        return Loop(frames[start:end, 0], frames[start:end, 1], PROGRAM_RATE, name="one pass")


def compare_exact(frames, own):
    """The exact-loop render (it starts at the loop's start) against the file (a Loop)."""
    length = own.frames * PROGRAM_RATE / own.rate
    skip = int(round(FADE_IN_S * PROGRAM_RATE))
    # A pass after the fade-in, and a second of the next to compare with the first.
    if len(frames) < skip + length + PROGRAM_RATE:
        raise ValueError(f"the render must hold a pass of the loop and a second more "
                         f"({(skip + length) / PROGRAM_RATE + 1:.1f} s)")
    # A resampled loop's length is rounded to whole frames; the pass repeats at that length.
    candidates = sorted({int(np.floor(length)), int(np.ceil(length))})
    changes = {p: float(np.abs(frames[skip + p:] - frames[skip:-p]).max()) for p in candidates}
    period = min(changes, key=changes.get)
    reference = np.stack([own.left, own.right], axis=1)
    if own.rate != PROGRAM_RATE:
        # Resampled as a loop, so that the reference has no seam of its own.
        reference = signal.resample(reference, period, axis=0)
    heard = frames[skip:period]
    difference = heard - reference[skip:period]
    difference_db = db(np.mean(difference**2)) - db(np.mean(reference[skip:period] ** 2))
    return ExactPlayback(period, changes[period], float(np.abs(difference).max()), float(difference_db),
                         own.rate == PROGRAM_RATE)
