"""The full texture statistics measure what they claim, on signals whose answer is known; and,
from the committed figures of the real recordings, the distance tells noise from them."""

import pathlib
import sys
import unittest

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import controls  # noqa: E402
import realref  # noqa: E402
import realreport  # noqa: E402
import realset  # noqa: E402
import texture  # noqa: E402

RATE = 16000
SECONDS = 10.0
N = int(RATE * SECONDS)
T = np.arange(N) / RATE
BAND = (50.0, 7000.0)


def pink(seed=1):
    return controls.coloured_noise(SECONDS, RATE, 0.0, seed)


def clicks(times, seed=3):
    """2 ms bursts over a faint noise floor: broadband events."""
    rng = np.random.default_rng(seed)
    x = 0.01 * pink(seed + 10)
    width = int(0.002 * RATE)
    for t in times:
        i = int(t * RATE)
        x[i:i + width] += rng.normal(size=width) * np.hanning(width)
    return x


def sawtooth_swell(hz):
    """Noise whose level rises slowly and drops at once, `hz` times a second."""
    return pink() * (0.05 + ((T * hz) % 1.0))


POISSON = np.cumsum(np.random.default_rng(5).exponential(0.25, 80))
POISSON = POISSON[POISSON < SECONDS - 0.05]


def stats(x):
    return texture.Texture(x, RATE, BAND).statistics()


def cross_band(s, offset):
    """The envelope correlations of the subband pairs `offset` apart (they come offset by
    offset)."""
    values = s.group("cross-band")
    start = sum(texture.SUBBANDS - o for o in texture.CROSS_OFFSETS[: texture.CROSS_OFFSETS.index(offset)])
    return values[start:start + texture.SUBBANDS - offset]


def named(s, name):
    return s.values[s.names.index(name)]


def mean_of(s, prefix):
    return float(np.mean([v for v, n in zip(s.values, s.names) if n.startswith(prefix)]))


# name, signal, statistic, lowest, highest
CASES = [
    ("steady noise: compressed envelopes of noise (log-kurtosis near ln 3)",
     lambda: pink(), lambda s: mean_of(s, "envelope log-kurtosis"), 0.7, 1.4),
    ("sparse clicks: spiky envelopes",
     lambda: clicks(POISSON[::6]), lambda s: mean_of(s, "envelope log-kurtosis"), 2.0, 10.0),
    ("noise: bands twelve apart move independently",
     lambda: pink(), lambda s: float(np.mean(cross_band(s, 12))), -0.1, 0.1),
    ("broadband clicks lift every band at once",
     lambda: clicks(POISSON), lambda s: float(np.mean(cross_band(s, 12))), 0.5, 1.0),
    ("a common 6 Hz swell: bands co-modulated at 4-8 Hz (C1)",
     lambda: pink() * (1 + 0.9 * np.sin(2 * np.pi * 6 * T)), lambda s: mean_of(s, "C1 4-8 Hz"), 0.8, 1.0),
    ("noise is not", lambda: pink(), lambda s: mean_of(s, "C1 4-8 Hz"), -0.2, 0.3),
    ("a 3 Hz swell puts its envelope power at 2-4 Hz",
     lambda: pink() * (1 + 0.9 * np.sin(2 * np.pi * 3 * T)),
     lambda s: mean_of(s, "modulation power 2-4 Hz") - mean_of(s, "modulation power 0.5-1 Hz"), 1.0, 10.0),
    ("sharp rises after slow falls: the 2-4 and 4-8 Hz bands in phase (C2)",
     lambda: sawtooth_swell(3.0), lambda s: abs(mean_of(s, "C2 real 2-4 Hz / 4-8 Hz")
                                                + 1j * mean_of(s, "C2 imag 2-4 Hz / 4-8 Hz")), 0.5, 1.0),
    ("noise: no phase relation", lambda: pink(),
     lambda s: abs(mean_of(s, "C2 real 2-4 Hz / 4-8 Hz") + 1j * mean_of(s, "C2 imag 2-4 Hz / 4-8 Hz")),
     0.0, 0.25),
    ("clicks at Poisson times, 4 a second: as many onsets",
     lambda: clicks(POISSON), lambda s: 10 ** named(s, "onsets per second (log10 of 1+)") - 1, 3.0, 4.5),
    # Clicks closer than 50 ms count as one onset, which lowers the Poisson CV of 0.82 a little.
    ("and their spacing varies as a Poisson process's",
     lambda: clicks(POISSON), lambda s: named(s, "onset spacing CV"), 0.5, 1.2),
    ("clicks on a clock: even spacing",
     lambda: clicks(np.arange(0.1, SECONDS, 0.25)), lambda s: named(s, "onset spacing CV"), 0.0, 0.1),
    ("steady noise has next to none",
     lambda: pink(), lambda s: 10 ** named(s, "onsets per second (log10 of 1+)") - 1, 0.0, 1.0),
    ("clicks make the high band crest", lambda: clicks(POISSON[::4]),
     lambda s: named(s, "high-band 20 ms crest (log10 p99/median)"), 1.0, 5.0),
    ("noise does not", lambda: pink(), lambda s: named(s, "high-band 20 ms crest (log10 p99/median)"), 0.0, 0.5),
]


class TextureStatistics(unittest.TestCase):
    def test_known_signals(self):
        for name, make, statistic, lo, hi in CASES:
            with self.subTest(name):
                value = statistic(stats(make()))
                self.assertGreaterEqual(value, lo, name)
                self.assertLessEqual(value, hi, name)

    def test_at_least_36_subbands_within_the_band(self):
        s = texture.Texture(pink(), RATE, BAND)
        self.assertGreaterEqual(len(s.centres), 36)
        self.assertGreater(s.centres[0], BAND[0])
        self.assertLess(s.centres[-1], BAND[1])

    def test_only_the_band_is_compared(self):
        # A loud tone and hiss above the band change nothing within it: a recording cut at the
        # band's top and a full-band loop are measured alike.
        x = pink()
        hiss = controls.coloured_noise(SECONDS, RATE, 3.0, 9)
        above = np.fft.irfft(np.fft.rfft(hiss) * (np.arange(N // 2 + 1) * RATE / N > 7500), n=N)
        louder = x + 10 * above + 3 * np.sin(2 * np.pi * 7800 * T)
        a, b = stats(x).values, stats(louder).values
        np.testing.assert_allclose(a, b, atol=1e-6)

    def test_level_does_not_matter(self):
        a, b = stats(pink()).values, stats(0.01 * pink()).values
        np.testing.assert_allclose(a, b, atol=1e-6)

    def test_a_stretch_is_made_to_wrap_without_a_step(self):
        x = np.cos(2 * np.pi * 100.05 * T)  # ends half a cycle out: the raw wrap steps by 2
        wrapped = texture.made_to_wrap(x, RATE)
        step = abs(wrapped[0] - wrapped[-1])
        self.assertGreater(abs(x[0] - x[-1]), 1.9)
        self.assertLess(step, 2 * np.max(np.abs(np.diff(wrapped))))

    def test_band_limit(self):
        full = pink()
        cut = np.fft.irfft(np.fft.rfft(full) * (np.arange(N // 2 + 1) * RATE / N < 5000), n=N)
        self.assertGreater(texture.band_limit_hz(full, RATE), 0.4 * RATE)
        self.assertAlmostEqual(texture.band_limit_hz(cut, RATE), 4500, delta=300)


class Licences(unittest.TestCase):
    COPYRIGHT = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *
Copyright: 2012 Someone
License: CC-BY-SA-3.0

Files: data/sounds/ambience/*
 data/sounds/other.ogg
Copyright: 2014 Someone Else
License: CC-BY-3.0

Files: debian/*
License: GPL-2+
"""

    def test_the_last_matching_stanza_decides(self):
        cases = [("/usr/share/games/x/data/sounds/ambience/wind.ogg", "CC-BY-3.0"),
                 ("/usr/share/games/x/data/sounds/other.ogg", "CC-BY-3.0"),
                 ("/usr/share/games/x/data/music/theme.ogg", "CC-BY-SA-3.0")]
        for path, licence in cases:
            with self.subTest(path):
                self.assertEqual(realset.licence_of(self.COPYRIGHT, path), licence)


class AgainstRealRecordings(unittest.TestCase):
    """From the committed figures alone: no recording is needed."""

    @classmethod
    def setUpClass(cls):
        cls.families, cls.figures = realref.load()
        cls._controls = {}

    def controls_of(self, family):
        """Fresh draws (seeds the classifier was not trained on) of the noises, and of two
        procedural sounds through the codec, as statistics in the family's band."""
        if family.name not in self._controls:
            rate = controls.control_rate(family.band)
            made = {name: make(SECONDS, rate, 11) for name, make in controls.CONTROLS.items()}
            for name in ("drops on noise", "swept wind"):
                made[f"{name}, coded"] = controls.through_codec(controls.PROCEDURAL[name](SECONDS, rate, 11), rate)
            self._controls[family.name] = {n: family.statistics_of(x, rate) for n, x in made.items()}
        return self._controls[family.name]

    def test_every_recording_says_where_it_came_from(self):
        for family in self.families.values():
            for rec in family.recordings:
                with self.subTest(rec["name"]):
                    for key in ("package", "version", "file", "licence"):
                        self.assertTrue(rec[key], key)
                    self.assertGreaterEqual(rec["seconds"], 8.0)

    def test_a_recording_is_at_distance_zero_from_itself(self):
        for family in self.families.values():
            with self.subTest(family.name):
                v = family.vectors[0]
                self.assertEqual(family.distance(v, v), 0.0)

    def test_noises_sit_clearly_further_than_two_recordings_of_a_family(self):
        for name in DISTANCE_TELLS_NOISE:
            family = self.families[name]
            base = family.baseline()
            for control in controls.CONTROLS:
                with self.subTest(f"{name}: {control}"):
                    self.assertGreater(family.distance_of(self.controls_of(family)[control]),
                                       realreport.DISCRIMINATES * base)

    def test_the_classifier_takes_no_control_for_real(self):
        for name in CLASSIFIER_TELLS_SYNTHETIC:
            family = self.families[name]
            for control, vector in self.controls_of(family).items():
                with self.subTest(f"{family.name}: {control}"):
                    self.assertLess(family.real_probability(vector), 0.5)

    def test_the_named_families_are_those_where_the_classifier_held(self):
        held = {f.name for f in self.families.values() if realreport.classifier_holds(f)}
        self.assertEqual(held, set(CLASSIFIER_TELLS_SYNTHETIC))

    def test_the_classifier_takes_the_recordings_for_real(self):
        for family in self.families.values():
            for rec, vector in zip(family.recordings, family.vectors):
                with self.subTest(rec["name"]):
                    self.assertGreaterEqual(family.real_probability(vector), 0.5)


# The families in which two recordings are closer to each other than any noise is to them by
# half again. In rain and a wood real recordings differ as much from each other as noise does from
# them; cave has a single recording, so no baseline.
DISTANCE_TELLS_NOISE = ("birds", "fire", "ocean", "thunder", "wind")
# The families whose classifier, left without one source at a time, still put at least 80 % of
# the real and of the synthetic stretches on their side (realreport.classifier_holds). Rain is
# the one the distance cannot tell and the classifier can; a wood neither.
CLASSIFIER_TELLS_SYNTHETIC = ("birds", "fire", "rain")


if __name__ == "__main__":
    unittest.main()
