"""Fire: roar, hiss and lapping under crackles and snaps at random times with log-normal
loudness, the crackling's rate wandering over seconds."""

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
    # Real fires' crackles reach down into the middle over the lapping: 3.9-11.4 in the three
    # recordings, ardentryst's close crackling the most.
    Target(SOUNDS, kurtosis(1100, 1800), hi=12,
           why="crackles reach the middle over the flames' lapping, as in real fires (3.9-11.4)"),
    Target(SOUNDS, KURTOSIS_MAX, hi=16,
           why="crackles stand out of a hiss, never out of silence (snaps on a bare roar: 26)"),
    # Crackles that came in little runs measured 1.05-1.15; the real fires 0.53-0.64 (the
    # detector keeps 50 ms between events, and that dead time alone takes a Poisson process
    # under 1).
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.45, hi=0.95,
           why="crackles come at random, now more and now fewer, not in runs (real fires 0.53-0.64)"),
    Target(SOUNDS, short_gap(DETECTOR), hi=0.3, why="some follow each other closely"),
]
