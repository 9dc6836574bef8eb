"""Birdsong: several voices singing FM/AM syllables with harmonics at random times, over the
background of a real place (leaves, air, distant birds)."""

from .common import *

# Switched on when the birdsong synthesis that meets these lands.
ENFORCED = False
SOUNDS = ("birds", "birds_chirp")
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, QUIET, lo=-10, why="a real place is never silent between songs"),
    Target(SOUNDS, BELOW_250, lo=-20, why="the place's background carries low air and leaves"),
    Target(SOUNDS, TONAL_PURITY, hi=0.7, why="syllables have harmonics and modulation"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.8, why="several voices at random times"),
]
