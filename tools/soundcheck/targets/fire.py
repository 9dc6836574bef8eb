"""Fire: roar, hiss and lapping under crackles and snaps at Poisson times with log-normal
loudness."""

from .common import *

ENFORCED = True
# The snapping variant is the same fire with loud splits of wood; its snaps are among the events
# the detector finds, so it meets the same rows.
SOUNDS = ("fire", "fire_snap")
# A crackle or snap that stands clearly out of the hiss: 15 dB over the level around it in 5 ms
# frames. (At 25 dB only the single loudest pops of a fire whose hiss fills the top register, as a
# real fire's does, would count; such a detector sees the bed, not the crackling.)
DETECTOR = EventDetector(band_hz=(1000.0, 10000.0), threshold_db=15.0, background_s=0.5,
                         min_gap_s=0.05)

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, band(500, 1600), lo=-24, why="burning wood fills the middle"),
    Target(SOUNDS, ABOVE_4K, lo=-8, why="crackle and hiss are bright"),
    Target(SOUNDS, kurtosis(1100, 1800), hi=8,
           why="the middle is the flames' steady lapping, not lone crackles (real fire 4.3)"),
    Target(SOUNDS, KURTOSIS_MAX, hi=16,
           why="crackles stand out of a hiss, never out of silence (snaps on a bare roar: 26)"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.8, why="crackles and snaps come at random, in clusters"),
    Target(SOUNDS, short_gap(DETECTOR), hi=0.3, why="some follow each other closely"),
]
