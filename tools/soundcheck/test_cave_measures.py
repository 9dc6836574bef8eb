"""The cave's own measure tells a drop's short blip from a note that rings on."""

import pathlib
import sys
import unittest

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from test_measures import RATE, SECONDS, T, loop, noise  # noqa: E402
from targets import cave  # noqa: E402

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


if __name__ == "__main__":
    unittest.main()
