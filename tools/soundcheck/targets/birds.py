"""Birdsong: several voices singing FM/AM syllables with harmonics at random times, over the
background of a real place (leaves, air, distant birds)."""

from .common import *

ENFORCED = True
# The chirping variant is sparrows in the same kind of place, so it meets the same rows.
SOUNDS = ("birds", "birds_chirp")
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, QUIET, lo=-10, why="a real place is never silent between songs"),
    Target(SOUNDS, BELOW_250, lo=-20, why="the place's background carries low air and leaves"),
    Target(SOUNDS, TONAL_PURITY, hi=0.7, why="syllables have harmonics and modulation"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.8, why="several voices at random times"),
]
