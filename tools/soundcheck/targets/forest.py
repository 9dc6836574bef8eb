"""Forest: leaves and air with birds and insects in the distance; a steady place."""

from .common import *

ENFORCED = True
SOUNDS = ("forest",)
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, QUIET, lo=-10, why="leaves and air fill the quiet moments"),
    Target(SOUNDS, BELOW_250, lo=-20, why="wind in trees has low body"),
    Target(SOUNDS, CENTROID_SPREAD, hi=0.4, why="the place's colour stays put"),
    Target(SOUNDS, KURTOSIS_MAX, hi=10,
           why="distant birds and a creaking branch sit inside the rustle, none jumps out of it"),
]
