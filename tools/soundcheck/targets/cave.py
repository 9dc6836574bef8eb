"""A cave: drips at irregular times from several points, each drop a little different, in a
long reverberant space."""

from .common import *

ENFORCED = True
SOUNDS = ("cave_drip",)
DETECTOR = EventDetector(band_hz=(1000.0, 10000.0), threshold_db=15.0, background_s=2.0,
                         min_gap_s=0.05)

TARGETS = [t for t in shared(SOUNDS) if t.measure is not SELF_SIMILARITY] + [
    # A drip is much like another drip, which alone makes two lone drips correlate up to 0.7 on
    # this measure in a minute or more of them; a passage heard twice scores 1.
    Target(SOUNDS, SELF_SIMILARITY, hi=0.75, why="no passage comes back, though events are alike"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.6,
           why="several drip points at loose rates fall at irregular times together"),
    Target(SOUNDS, event_level_spread(DETECTOR), lo=2, why="no two drops are the same size"),
    Target(SOUNDS, QUIET, lo=-10, why="the reverberant space and its air never fall silent"),
]
