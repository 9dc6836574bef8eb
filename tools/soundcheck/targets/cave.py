"""A cave: drips at irregular times from several points, each drop a little different, in a
long reverberant space."""

from .common import *

# Switched on when the synthesis that meets these lands.
ENFORCED = False
SOUNDS = ("cave_drip",)
DETECTOR = EventDetector(band_hz=(1000.0, 10000.0), threshold_db=15.0, background_s=2.0,
                         min_gap_s=0.05)

TARGETS = shared(SOUNDS) + []
