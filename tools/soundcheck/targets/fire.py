"""Fire: roar, hiss and lapping under crackles and snaps at Poisson times with log-normal
loudness."""

from .common import *

# Switched on when the fire synthesis that meets these lands.
ENFORCED = False
SOUNDS = ("fire", "fire_snap")
# A snap stands 25 dB above the crackle around it.
DETECTOR = EventDetector(band_hz=(1000.0, 10000.0), threshold_db=25.0, background_s=0.5,
                         min_gap_s=0.05)

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, band(500, 1600), lo=-24, why="burning wood fills the middle"),
    Target(SOUNDS, ABOVE_4K, lo=-8, why="crackle and hiss are bright"),
    Target(SOUNDS, KURTOSIS_MAX, hi=8, why="crackles come in clusters, not as lone spikes"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.8, why="snaps come at random, in clusters"),
    Target(SOUNDS, short_gap(DETECTOR), hi=0.3, why="some snaps follow each other closely"),
]
