"""The measures of a long render (repetition, splices, texture) measure what they claim, shown
on signals whose answer is known."""

import functools
import pathlib
import sys
import types
import unittest

import numpy as np
from scipy import signal

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from measures import EventDetector, Loop  # noqa: E402
from repetition import repetition  # noqa: E402
from splices import judge_splices  # noqa: E402
from texture_match import match_texture, statistics_of  # noqa: E402

RATE = 16000
HORIZON_S = 30.0  # shorter than the real two minutes, so the renders can be short too
RENDER_S = 80.0


def noise(seconds, seed, tilt_db_per_octave=0.0, rate=RATE, top_hz=None):
    """Gaussian noise with a spectral tilt (0 = white, -6 = brown-ish), nothing above `top_hz`
    when given, unit variance."""
    n = int(round(seconds * rate))
    rng = np.random.default_rng(seed)
    spectrum = rng.normal(size=n // 2 + 1) + 1j * rng.normal(size=n // 2 + 1)
    hz = np.maximum(np.arange(n // 2 + 1) * rate / n, 20.0)
    gain = (hz / 1000.0) ** (tilt_db_per_octave / 20.0 / np.log10(2.0))
    if top_hz:
        gain[hz > top_hz] = 0.0
    x = np.fft.irfft(spectrum * gain, n=n)
    return x / np.std(x)


def stereo(x):
    return np.stack([x, x], axis=1)


def as_loop(frames, rate=RATE):
    frames = np.asarray(frames)
    if frames.ndim == 1:
        frames = stereo(frames)
    return Loop(frames[:, 0], frames[:, 1], rate, dtype=np.float32)  # as the renders are measured


def looped(material, seconds):
    n = int(round(seconds * RATE))
    return np.resize(material, (n,) + material.shape[1:])


def crossfade(a, b, seconds, rate=RATE):
    """a, then b, overlapping by `seconds` with equal power (none: a hard cut)."""
    fade = int(round(seconds * rate))
    if fade == 0:
        return np.concatenate((a, b))
    t = np.linspace(0.0, np.pi / 2, fade)
    shape = (fade,) + (1,) * (a.ndim - 1)
    middle = a[-fade:] * np.cos(t).reshape(shape) + b[:fade] * np.sin(t).reshape(shape)
    return np.concatenate((a[:-fade], middle, b[fade:]))


def spliced(material, seconds, seed, fade_s=0.5, rate=RATE):
    """One read head jumping at random through the material: stretches of 3-8 s from random
    places, each crossfaded into the next."""
    rng = np.random.default_rng(seed)
    out = None
    while out is None or len(out) < seconds * rate:
        start = rng.integers(len(material))
        piece = np.take(material, start + np.arange(int(rng.uniform(3.0, 8.0) * rate)), axis=0, mode="wrap")
        out = piece if out is None else crossfade(out, piece, fade_s, rate)
    return out[: int(round(seconds * rate))]


def clicks(seconds, per_second, seed):
    """Short bright bursts at random times over a faint bed."""
    rng = np.random.default_rng(seed)
    x = 0.01 * noise(seconds, seed + 1)
    burst = int(0.003 * RATE)
    for t in rng.uniform(0.0, seconds - 0.01, int(seconds * per_second)):
        i = int(t * RATE)
        x[i:i + burst] += rng.normal(size=burst) * np.hanning(burst)
    return x


def once_more(seconds, passage_at, passage_s, again_at):
    """Noise in which one passage is heard a second time, later."""
    x = noise(seconds, 21)
    a, b, c = (int(round(t * RATE)) for t in (passage_at, passage_at + passage_s, again_at))
    x[c:c + b - a] = x[a:b]
    return x


def two_colours():
    """A 40 s loop of two noises, 2 dB and a tilt of 4 dB/octave apart, each turning into the
    other over 4 s: the sound's own changes between them are slow. Each noise loops by itself
    (it is made in the frequency domain), so the whole does too."""
    t = np.arange(int(40.0 * RATE)) / RATE
    dark, bright = np.tile(noise(20.0, 31, -2.0), 2), 1.26 * np.tile(noise(20.0, 32, +2.0), 2)
    # The bright noise's share of the power: none from 2 to 18 s, all from 22 to 38 s.
    bright_share = np.interp(t, [0.0, 2.0, 18.0, 22.0, 38.0, 40.0], [0.5, 0.0, 0.0, 1.0, 1.0, 0.5])
    return np.sqrt(1.0 - bright_share) * dark + np.sqrt(bright_share) * bright


def cut(material, first, second, fade_s=0.0):
    """Stretch `first` of the material (seconds from, to), then stretch `second`, joined hard
    or with an equal-power crossfade."""
    a = material[int(first[0] * RATE):int(first[1] * RATE)]
    b = material[int(second[0] * RATE):int(second[1] * RATE)]
    return crossfade(a, b, fade_s)


FAMILY = types.SimpleNamespace(DETECTOR=EventDetector())
LOOP_S = 14.0125  # 2.5 ms off the 5 ms steps of lag, 12.5 ms off the 50 ms frames (twice it 25 ms)


def once(make):
    """A measurement made the first time a case asks for it, shared by the cases after."""
    return functools.cache(make)


def repeating(make):
    return once(lambda: repetition(as_loop(make()), HORIZON_S))


REPEATED_LOOP = repeating(lambda: looped(noise(LOOP_S, 1), RENDER_S))
FRESH_NOISE = repeating(lambda: noise(RENDER_S, 2))
ONE_HEAD = repeating(lambda: spliced(noise(20.0, 3), RENDER_S, 4))
# Judged are the moments with the whole horizon after them: 80 - 2 - 30 s of them. Of those,
# the moments of an 8 s passage heard again 30 s on whose 2 s window lies inside it.
PASSAGE_AGAIN = repeating(lambda: once_more(RENDER_S, 10.0, 8.0, 40.0))
PASSAGE_SHARE = (8.0 - 2.0) / (RENDER_S - 2.0 - HORIZON_S)


def splicing(make_render, own, rate=RATE):
    return once(lambda: judge_splices(as_loop(make_render(), rate), as_loop(own, rate), skip_s=0.0))


TWO_COLOURS = two_colours()
HARD_CUT = splicing(lambda: cut(TWO_COLOURS, (3.0, 12.5), (24.0, 33.0)), TWO_COLOURS)
CROSSFADED = splicing(lambda: cut(TWO_COLOURS, (3.0, 12.5), (24.0, 33.0), fade_s=0.5), TWO_COLOURS)
PLAYED_THROUGH = splicing(lambda: looped(TWO_COLOURS, 70.0), TWO_COLOURS)
BROWN = noise(30.0, 41, -6.0)
BROWN_CUTS = splicing(lambda: spliced(BROWN, 40.0, 42, 0.0), BROWN)
BROWN_CROSSFADES = splicing(lambda: spliced(BROWN, 40.0, 42), BROWN)
# At the program's rate, dark noise with nothing above 18 kHz, as in a lossy file; a render
# of it with a faint hiss above 20 kHz, as an event played a little faster leaves there.
LOSSY = noise(20.0, 43, -6.0, rate=48000, top_hz=18000.0)
LOSSY_CUTS = splicing(lambda: spliced(LOSSY, 30.0, 44, 0.0, rate=48000), LOSSY, rate=48000)
HISS = signal.sosfilt(signal.butter(8, 20000.0, "highpass", fs=48000, output="sos"), noise(30.0, 45, rate=48000))
# The hiss comes and goes, a tenth of a second every second, as the events that leave it do.
ULTRASONIC = splicing(lambda: spliced(LOSSY, 30.0, 44, rate=48000)
                      + 0.01 * HISS * (np.arange(len(HISS)) % 48000 < 4800), LOSSY, rate=48000)

TEXTURE_S = 90.0
CLICK_MATERIAL = clicks(30.0, 6.0, 51)
CLICKS_PLAYED = once(lambda: statistics_of(as_loop(looped(CLICK_MATERIAL, TEXTURE_S)), FAMILY))


def texture(make_render, own=CLICKS_PLAYED):
    return once(lambda: match_texture(own(), statistics_of(as_loop(make_render()), FAMILY)))


CLICKS_AS_FILE = texture(lambda: looped(CLICK_MATERIAL, TEXTURE_S),
                         own=lambda: statistics_of(as_loop(CLICK_MATERIAL), FAMILY))
ONE_HEAD_CLICKS = texture(lambda: spliced(CLICK_MATERIAL, TEXTURE_S, 52))
TWO_HEAD_CLICKS = texture(lambda: (spliced(CLICK_MATERIAL, TEXTURE_S, 53) + spliced(CLICK_MATERIAL, TEXTURE_S, 54))
                          / np.sqrt(2))
# A first-order tilt upwards: the same events, brighter.
BRIGHTER_CLICKS = texture(lambda: looped(signal.lfilter([1.0, -0.7], [1.0], CLICK_MATERIAL), TEXTURE_S))


def changed(name):
    return lambda t: float(name in {c.name for c in t.changed})


# name, measurement, statistic, lowest, highest
CASES = [
    ("a loop repeated exactly is periodic", REPEATED_LOOP, lambda r: r.periodicity, 0.95, 1.0),
    ("at its length, to 5 ms, though the length is off the lag grid", REPEATED_LOOP,
     lambda r: abs(r.period_s / LOOP_S - round(r.period_s / LOOP_S)) * LOOP_S, 0.0, 0.005),
    ("and every moment of it comes back", REPEATED_LOOP, lambda r: r.recurrence, 0.99, 1.0),
    ("fresh noise is not periodic", FRESH_NOISE, lambda r: r.periodicity, -0.05, 0.05),
    ("and none of it comes back", FRESH_NOISE, lambda r: r.recurrence, 0.0, 0.0),
    ("one head jumping through a loop: no clock", ONE_HEAD, lambda r: r.periodicity, -0.05, 0.15),
    ("but the same material keeps coming back", ONE_HEAD, lambda r: r.recurrence, 0.3, 1.0),
    ("a passage heard twice: its moments are its share of recurrence", PASSAGE_AGAIN,
     lambda r: r.recurrence, PASSAGE_SHARE - 0.02, PASSAGE_SHARE + 0.02),
    ("a hard cut between two colours of noise is a splice", HARD_CUT, lambda j: j.step, 1.5, 1e9),
    ("found where it is", HARD_CUT, lambda j: j.where_s, 9.45, 9.55),
    ("an equal-power crossfade of 0.5 s between them is not", CROSSFADED, lambda j: float(j.found), 0.0, 0.0),
    ("the loop played through has no splice", PLAYED_THROUGH, lambda j: float(j.found), 0.0, 0.0),
    ("hard cuts within dark noise of one colour click", BROWN_CUTS, lambda j: j.click, 10.0, 1e9),
    ("though its level and colour do not step", BROWN_CUTS, lambda j: j.step, 0.0, 1.1),
    ("the same joined with crossfades does not", BROWN_CROSSFADES, lambda j: float(j.found), 0.0, 0.0),
    ("at 48 kHz hard cuts click too", LOSSY_CUTS, lambda j: j.click, 10.0, 1e9),
    ("but hiss above 20 kHz, which the file lacks, is no click", ULTRASONIC, lambda j: j.click, -1e9, 3.0),
    ("the loop played through keeps its file's texture", CLICKS_AS_FILE, lambda t: float(t.unchanged), 1.0, 1.0),
    ("one head jumping through it keeps it too", ONE_HEAD_CLICKS, lambda t: float(t.unchanged), 1.0, 1.0),
    ("two heads mixed hold twice the events", TWO_HEAD_CLICKS, changed("events/min"), 1.0, 1.0),
    ("a brighter version of it is not the same sound", BRIGHTER_CLICKS, changed("slope dB/oct"), 1.0, 1.0),
]


class RenderMeasures(unittest.TestCase):
    def test_known_signals(self):
        for name, measurement, statistic, lo, hi in CASES:
            with self.subTest(name):
                value = statistic(measurement())
                self.assertGreaterEqual(value, lo, name)
                self.assertLessEqual(value, hi, name)


if __name__ == "__main__":
    unittest.main()
