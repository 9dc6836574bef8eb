"""The statistics measure what they claim, shown on signals whose answer is known."""

import pathlib
import sys
import unittest

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from measures import EventDetector, Loop  # noqa: E402

RATE = 16000
SECONDS = 24.0
N = int(RATE * SECONDS)
T = np.arange(N) / RATE


def noise(seed, tilt_db_per_octave=0.0, lo=20.0, hi=None):
    """Gaussian noise of a given tilt per 1/3 octave (0 = pink), made in the frequency domain so
    it loops exactly."""
    rng = np.random.default_rng(seed)
    spectrum = rng.normal(size=N // 2 + 1) + 1j * rng.normal(size=N // 2 + 1)
    hz = np.arange(N // 2 + 1) * RATE / N
    gain = np.zeros_like(hz)
    sel = (hz >= lo) & (hz < (hi or RATE))
    gain[sel] = (hz[sel] / 1000.0) ** ((tilt_db_per_octave - 3.0) / 20.0 / np.log10(2.0))
    x = np.fft.irfft(spectrum * gain, n=N)
    return x / np.std(x)


def loop(mono, right=None):
    return Loop(mono, mono if right is None else right, RATE)


def clicks(times, seed=1, level=1.0):
    """Short noise bursts (2 ms) over a faint noise floor."""
    rng = np.random.default_rng(seed)
    x = 0.01 * noise(seed + 100)
    burst = int(0.002 * RATE)
    for t in times:
        i = int(t * RATE)
        x[i:i + burst] += level * rng.normal(size=burst) * np.hanning(burst)
    return x


def swept(period_s):
    """Noise whose colour swings between dark and bright on a clock."""
    dark, bright = noise(2, -6.0), noise(3, +6.0)
    mix = 0.5 + 0.5 * np.sin(2 * np.pi * T / period_s)
    return np.sqrt(1 - mix) * dark + np.sqrt(mix) * bright


def slow_random_level(seed):
    rng = np.random.default_rng(seed)
    points = rng.uniform(0.2, 1.0, int(SECONDS * 2))
    return np.interp(T, np.arange(len(points)) * 0.5, points, period=SECONDS)


def repeated_passage():
    """A varied texture in which one 3 s passage is played twice."""
    x = noise(4) * slow_random_level(5) * (1 + 0.8 * np.sin(2 * np.pi * 7 * T) * slow_random_level(6))
    passage = x[: 3 * RATE].copy()
    x[12 * RATE:15 * RATE] = passage
    return x


def swells(times, pans, seed=11):
    """Wave-like swells (1.5 s bursts of noise, each at its own place) over a faint bed."""
    x = 0.05 * noise(seed)
    left, right = x.copy(), x.copy()
    width = int(1.5 * RATE)
    for k, (t, pan) in enumerate(zip(times, pans)):
        i = int(t * RATE)
        burst = noise(seed + 1 + k)[:width] * np.hanning(width)
        angle = (pan + 1) * np.pi / 4
        left[i:i + width] += np.cos(angle) * burst
        right[i:i + width] += np.sin(angle) * burst
    return left, right


def bands_each_swelling(seed):
    """Four bands of noise across the spectrum, each swelling at its own random times."""
    edges = ((100, 400), (400, 1200), (1200, 3000), (3000, 6000))
    return sum(noise(seed + k, 0.0, lo, hi) * slow_random_level(seed + 10 + k)
               for k, (lo, hi) in enumerate(edges))


def bursts_over_noise(times, level, lo, hi, seed=3):
    """Pink noise with 2 ms bursts `level` times its size, band-passed to lo..hi."""
    rng = np.random.default_rng(seed)
    x = noise(seed + 1)
    burst = int(0.002 * RATE)
    pulses = np.zeros(N)
    for t in times:
        i = int(t * RATE)
        pulses[i:i + burst] += level * rng.normal(size=burst) * np.hanning(burst)
    hz = np.fft.rfftfreq(N, 1 / RATE)
    spectrum = np.fft.rfft(pulses)
    spectrum[(hz < lo) | (hz >= hi)] = 0.0
    return x + np.fft.irfft(spectrum, n=N)


def stepped_level(high_share, step_db):
    """Noise that is `step_db` louder for a share of the loop, in a few separate stretches."""
    loud = (np.sin(2 * np.pi * 4 * T / SECONDS) + 1) / 2 > 1 - high_share
    return noise(1) * np.where(loud, 10 ** (step_db / 20), 1.0)


SWELLS = EventDetector(band_hz=(200.0, 6000.0), frame_s=0.05, threshold_db=6.0, background_s=8.0,
                       min_gap_s=3.0)
SWELL_TIMES = (1.0, 7.0, 12.5, 19.0)

rng = np.random.default_rng(7)
POISSON = np.cumsum(rng.exponential(0.25, 200))
POISSON = POISSON[POISSON < SECONDS - 0.1]

# name, signal, statistic, lowest, highest
CASES = [
    ("pink noise is flat per 1/3 octave", lambda: loop(noise(1)),
     lambda l: l.slope_db_per_octave, -0.5, 0.5),
    ("white noise rises 3 dB per octave", lambda: loop(noise(1, 3.0)),
     lambda l: l.slope_db_per_octave, 2.5, 3.5),
    ("noise below 250 Hz holds all its energy there", lambda: loop(noise(1, 0.0, 20, 240)),
     lambda l: l.band_db(20, 250), -0.1, 1e-9),  # a share of the whole, to rounding
    ("and none above 4 kHz", lambda: loop(noise(1, 0.0, 20, 240)),
     lambda l: l.band_db(4000, RATE), -200, -60),
    ("noise in one low band peaks there", lambda: loop(noise(1, 0.0, 71, 89)),
     lambda l: l.peak_hz, 78, 80),
    ("a band 10 dB over broadband noise is the peak", lambda: loop(noise(1) + 3.2 * noise(2, 0.0, 900, 1110)),
     lambda l: l.peak_hz, 999, 1001),
    ("steady noise keeps its colour", lambda: loop(noise(1)),
     lambda l: l.centroid_spread, 0.0, 0.1),
    ("a filter sweep wanders in colour", lambda: loop(swept(6.0)),
     lambda l: l.centroid_spread, 0.8, 5.0),
    ("steady noise has a steady level", lambda: loop(noise(1)),
     lambda l: l.loudness_spread_db, 0.0, 1.5),
    ("clicks in near-silence: quiet moments far below the median",
     lambda: loop(clicks(np.arange(0.05, SECONDS, 0.15))), lambda l: l.quiet_db, -60, -10),
    ("identical sides correlate fully", lambda: loop(noise(1)), lambda l: l.icc(), 0.99, 1.0),
    ("unrelated sides do not", lambda: loop(noise(1), noise(2)), lambda l: l.icc(), -0.05, 0.05),
    ("shared bass with private highs: coherent below 300 Hz",
     lambda: loop(noise(1, -3, 20, 250) + noise(2, 0, 400), noise(1, -3, 20, 250) + noise(3, 0, 400)),
     lambda l: l.icc(20, 300), 0.95, 1.0),
    ("steady noise: envelope kurtosis of noise", lambda: loop(noise(1)),
     lambda l: l.kurtosis(), 2.5, 3.5),
    ("sparse clicks: spiky envelopes", lambda: loop(clicks(POISSON[::8])),
     lambda l: l.kurtosis(3000, 7000, mean=True), 8.0, 1e9),
    ("a 1 Hz level swing is slow modulation", lambda: loop(noise(1) * (1 + 0.8 * np.sin(2 * np.pi * T))),
     lambda l: l.modulation(0.5, 2), 0.02, 1.0),
    ("steady noise has little", lambda: loop(noise(1)), lambda l: l.modulation(0.5, 2), 0.0, 0.005),
    ("one level over the whole spectrum moves its bands together",
     lambda: loop(noise(1) * slow_random_level(5)), lambda l: l.co_modulation(100, 4500), 0.2, 1.0),
    ("bands swelling each on their own do not", lambda: loop(bands_each_swelling(20)),
     lambda l: l.co_modulation(100, 4500), -0.1, 0.12),
    ("steady hiss has no fizz", lambda: loop(noise(1)), lambda l: l.fizz(3000, 10000), 1.5, 3.0),
    ("nor has hiss that swells over seconds", lambda: loop(noise(1) * slow_random_level(5)),
     lambda l: l.fizz(3000, 10000), 1.5, 3.0),
    ("clicks in the band stand out of its hiss",
     lambda: loop(bursts_over_noise(POISSON, 3.0, 3000, 8000)), lambda l: l.fizz(3000, 10000), 8.0, 1e9),
    ("thumps below the band do not",
     lambda: loop(bursts_over_noise(POISSON, 3.0, 200, 800)), lambda l: l.fizz(3000, 10000), 1.5, 3.0),
    ("waves every 6 s repeat their loudness curve", lambda: loop(noise(1) * (1.1 + np.sin(2 * np.pi * T / 6))),
     lambda l: l.level_repeat, 0.8, 1.0),
    ("a random level does not", lambda: loop(noise(1) * slow_random_level(9)),
     lambda l: l.level_repeat, -1.0, 0.5),
    ("a sweep on a clock is periodic", lambda: loop(swept(6.0)), lambda l: l.periodicity, 0.5, 1.0),
    ("a passage played twice is self-similar", lambda: loop(repeated_passage()),
     lambda l: l.self_similarity, 0.95, 1.001),
    ("steady noise is neither", lambda: loop(noise(1)), lambda l: l.self_similarity, 0.0, 0.3),
    ("clicks on a clock: even spacing", lambda: loop(clicks(np.arange(0.3, SECONDS, 0.6))),
     lambda l: l.events(EventDetector()).spacing_cv, 0.0, 0.05),
    ("each of those clicks is one event", lambda: loop(clicks(np.arange(0.3, SECONDS, 0.6))),
     lambda l: l.events(EventDetector()).count, 40, 40),
    ("clicks at Poisson times: spacing CV near 1", lambda: loop(clicks(POISSON)),
     lambda l: l.events(EventDetector()).spacing_cv, 0.8, 1.2),
    ("steady noise has no peaks over a lull", lambda: loop(noise(1)),
     lambda l: l.peak_over_lull_db, 0.0, 2.5),
    ("loud stretches 12 dB over the rest", lambda: loop(stepped_level(0.3, 12.0)),
     lambda l: l.peak_over_lull_db, 11.0, 13.5),
    ("swells each at their own place spread across the field",
     lambda: loop(*swells(SWELL_TIMES, (-0.8, 0.6, -0.2, 0.9))),
     lambda l: l.events(SWELLS).balance_spread_db, 6.0, 40.0),
    ("swells all in the middle do not", lambda: loop(*swells(SWELL_TIMES, (0.0,) * 4)),
     lambda l: l.events(SWELLS).balance_spread_db, 0.0, 0.5),
    ("a bare sine sweep is pure", lambda: loop(np.sin(2 * np.pi * (3000 * T + 200 * np.sin(2 * np.pi * T)))),
     lambda l: l.tonal_purity(), 0.9, 1.0),
    ("a harmonic-rich buzz is not",
     lambda: loop(sum(np.sin(2 * np.pi * k * 1700 * T) for k in (1, 2, 3, 4)) + 0.3 * noise(1, 0, 1500)),
     lambda l: l.tonal_purity(), 0.0, 0.6),
]


class Measures(unittest.TestCase):
    def test_known_signals(self):
        for name, make, statistic, lo, hi in CASES:
            with self.subTest(name):
                value = statistic(make())
                self.assertGreaterEqual(value, lo, name)
                self.assertLessEqual(value, hi, name)

    def test_events_wrap_around_the_seam(self):
        # Two clicks 0.2 s apart across the end of the loop are 0.2 s apart, not SECONDS - 0.2.
        events = loop(clicks([0.1, SECONDS - 0.1, 12.0])).events(EventDetector())
        self.assertAlmostEqual(sorted(events.gaps)[0], 0.2, delta=0.01)


if __name__ == "__main__":
    unittest.main()
