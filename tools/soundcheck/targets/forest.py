"""Forest: leaves and air with birds and insects in the distance; a steady place."""

from .common import *

# Switched on when the forest synthesis that meets these lands.
ENFORCED = False
SOUNDS = ("forest",)
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, QUIET, lo=-10, why="leaves and air fill the quiet moments"),
    Target(SOUNDS, BELOW_250, lo=-20, why="wind in trees has low body"),
    Target(SOUNDS, CENTROID_SPREAD, hi=0.4, why="the place's colour stays put"),
]
