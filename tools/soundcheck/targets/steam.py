"""Steam: a kettle on the boil, the steady bright hiss of its jet over the water, which roars
and bubbles in surges; a surge is louder and darker at once, being more water and no more steam.

No recording of steam or boiling water long enough to measure was found (realset.py), so the
bounds come from the physics and from the earlier loop, whose figures are given."""

import numpy as np

from .common import *

ENFORCED = True
SOUNDS = ("steam",)
DETECTOR = DEFAULT_DETECTOR

LOUD_SHARE = 20  # percent of the 0.5 s moments counted as the loudest, and as the quietest


def loud_darkening(loop, share=LOUD_SHARE):
    """How much darker the loudest moments are than the quietest: the mean spectral centroid
    (octaves) of the loudest `share` percent of 0.5 s moments less that of the quietest;
    negative where the sound darkens as it swells."""
    level, centroid = loop.levels_db(0.5), loop.centroid_octaves
    quiet, loud = np.percentile(level, [share, 100 - share])
    return float(centroid[level >= loud].mean() - centroid[level <= quiet].mean())


LOUD_DARK = Measure("centroid of the loudest fifth less the quietest, octaves", loud_darkening)
MIDS = band(500, 1200)

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, CENTROID_SPREAD, hi=0.3, why="a jet of steam keeps its colour"),
    Target(SOUNDS, ABOVE_4K, lo=-12, why="steam is a bright hiss"),
    Target(SOUNDS, kurtosis(3000, 8000), hi=4.5,
           why="the jet is a turbulent texture; its flutter and bubbling never click"),
    # The earlier loop, a hiss whose level swelled over a steady simmer: +0.01; this one -0.55.
    # Noise held steady with this loop's spectrum (its phases made random), whose loud moments
    # come by chance: -0.03 to -0.06. Orage's Boiling.wav is too short for 0.5 s moments (1.8 s,
    # and no jet): of its seven 0.25 s moments the loudest are 0.17 octave darker than the
    # quietest; of 0.1 s moments, no darker.
    Target(SOUNDS, LOUD_DARK, hi=-0.2,
           why="a surge of the boil is more water, not more steam: louder and darker at once"),
    # The earlier loop, a hiss above 1.5 kHz over a few bubbles below 900 Hz: -20.8 dB; this one
    # -6.8. Boiling water has most of its sound below 1.2 kHz (orage-data's Boiling.wav, 1.8 s:
    # -13.5 dB here with no jet over it, and almost nothing above 4 kHz).
    Target(SOUNDS, MIDS, lo=-15, why="the boiling water fills the low mids under the hiss"),
]
