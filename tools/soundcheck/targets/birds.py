"""Birdsong: several voices singing FM/AM syllables with harmonics at random times, over the
background of a real place (leaves, air, distant birds)."""

from .common import *

ENFORCED = True
# The chirping variant is sparrows in the same kind of place, so it meets the same rows.
SOUNDS = ("birds", "birds_chirp")
DETECTOR = DEFAULT_DETECTOR

TARGETS = [t for t in shared(SOUNDS) if t.measure is not SELF_SIMILARITY] + [
    # One species sings alike, which alone makes two phrases correlate up to 0.65 on this measure
    # in a minute of song; a passage heard twice scores 1.
    Target(SOUNDS, SELF_SIMILARITY, hi=0.75, why="no passage comes back, though events are alike"),
    Target(SOUNDS, QUIET, lo=-10, why="a real place is never silent between songs"),
    Target(SOUNDS, BELOW_250, lo=-20, why="the place's background carries low air and leaves"),
    Target(SOUNDS, TONAL_PURITY, hi=0.7, why="syllables have harmonics and modulation"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.8, why="several voices at random times"),
]
