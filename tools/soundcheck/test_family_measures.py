"""The measures the family tables define for themselves, shown on signals whose answer is known."""

import pathlib
import sys
import unittest

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from test_measures import RATE, SECONDS, T, loop, noise  # noqa: E402
from targets import cave, steam  # noqa: E402

DROP_TIMES = np.arange(0.4, SECONDS - 0.5, 0.45)


def drops(decay_s):
    """A 2 kHz blip at each drop time dying away with `decay_s`, over a faint floor."""
    x = 1e-4 * noise(21)
    length = int(min(8 * decay_s, 0.4) * RATE)
    t = np.arange(length) / RATE
    blip = np.sin(2 * np.pi * 2000 * t) * np.exp(-t / decay_s)
    for at in DROP_TIMES:
        i = int(at * RATE)
        x[i:i + length] += blip
    return x


class RingTime(unittest.TestCase):
    def test_short_and_ringing_drops(self):
        # 25 dB under the peak is 2.9 time constants of the amplitude.
        for name, decay_s, lo, hi in (("a 10 ms blip", 0.01, 0.02, 0.05),
                                       ("a note ringing 100 ms", 0.1, 0.25, 0.35)):
            with self.subTest(name):
                value = cave.ring_time(loop(drops(decay_s)))
                self.assertGreaterEqual(value, lo)
                self.assertLessEqual(value, hi)

    def test_every_drop_is_found(self):
        self.assertEqual(loop(drops(0.01)).events(cave.DETECTOR).count, len(DROP_TIMES))


DARK, BRIGHT = (200.0, 1200.0), (2000.0, 7000.0)
SWELL = 1.0 + 0.9 * np.sin(2 * np.pi * T / 1.7) * np.sin(2 * np.pi * T / 5.3)
MOMENT = int(0.5 * RATE)


def surging(dark_swells):
    """Dark and bright pink noise, one of them swelling and fading over the other held steady."""
    dark, bright = noise(31, 0.0, *DARK), noise(32, 0.0, *BRIGHT)
    return dark * SWELL + bright if dark_swells else dark + bright * SWELL


def pink_centroid(lo, hi):
    """The power-weighted mean frequency of pink noise between lo and hi."""
    return (hi - lo) / np.log(hi / lo)


def known_darkening(dark_swells):
    """What the loudest fifth of 0.5 s moments less the quietest should give, from how the two
    noises were mixed: each moment's power of the swelling one is the swell's, over the moment
    for its level and under the centroid's Hann window for its colour."""
    swell = SWELL[:len(SWELL) // MOMENT * MOMENT].reshape(-1, MOMENT) ** 2
    window = np.hanning(MOMENT) ** 2
    plain, windowed = swell.mean(axis=1), (swell * window).sum(axis=1) / window.sum()
    dark_hz, bright_hz = pink_centroid(*DARK), pink_centroid(*BRIGHT)

    def centroid(power):
        dark, bright = (power, 1.0) if dark_swells else (1.0, power)
        return np.log2((dark * dark_hz + bright * bright_hz) / (dark + bright) / 1000.0)

    level = 10 * np.log10(plain + 1.0)
    quiet, loud = np.percentile(level, [20, 80])
    colour = centroid(windowed)
    return colour[level >= loud].mean() - colour[level <= quiet].mean()


class LoudDarkening(unittest.TestCase):
    def test_follows_what_swells(self):
        for name, dark_swells in (("the water swells: louder and darker", True),
                                  ("the hiss swells: louder and brighter", False)):
            with self.subTest(name):
                expected = known_darkening(dark_swells)
                self.assertGreater(abs(expected), 0.5)
                self.assertAlmostEqual(steam.loud_darkening(loop(surging(dark_swells))), expected,
                                       delta=0.05)

    def test_steady_noise_has_only_chance(self):
        steady = noise(31, 0.0, *DARK) + noise(32, 0.0, *BRIGHT)
        self.assertLess(abs(steam.loud_darkening(loop(steady))), 0.1)


if __name__ == "__main__":
    unittest.main()
