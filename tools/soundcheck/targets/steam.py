"""Steam: a kettle or vent hiss, steady in colour with a little turbulent flutter."""

from .common import *

ENFORCED = True
SOUNDS = ("steam",)
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, CENTROID_SPREAD, hi=0.3, why="a jet of steam keeps its colour"),
    Target(SOUNDS, ABOVE_4K, lo=-12, why="steam is a bright hiss"),
    Target(SOUNDS, kurtosis(3000, 8000), hi=4.5,
           why="the jet is a turbulent texture; its flutter and bubbling never click"),
]
