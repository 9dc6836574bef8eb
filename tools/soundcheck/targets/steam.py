"""Steam: a kettle or vent hiss, steady in colour with a little turbulent flutter."""

from .common import *

# Switched on when the steam synthesis that meets these lands.
ENFORCED = False
SOUNDS = ("steam",)
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, CENTROID_SPREAD, hi=0.3, why="a jet of steam keeps its colour"),
    Target(SOUNDS, ABOVE_4K, lo=-12, why="steam is a bright hiss"),
]
