"""A cave: drips at irregular times from several points, each drop a little different, in a
long reverberant space."""

from .common import *

ENFORCED = True
SOUNDS = ("cave_drip",)
DETECTOR = EventDetector(band_hz=(1000.0, 10000.0), threshold_db=15.0, background_s=2.0,
                         min_gap_s=0.05)

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.6,
           why="several drip points at loose rates fall at irregular times together"),
    Target(SOUNDS, event_level_spread(DETECTOR), lo=2, why="no two drops are the same size"),
    Target(SOUNDS, QUIET, lo=-10, why="the reverberant space and its air never fall silent"),
]
