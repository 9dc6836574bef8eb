"""Rain: drops with a realistic size distribution over a correlated bed; a flat spectrum, not
a hiss tilted to the top, and drops that are not clicks."""

from .common import *

ENFORCED = True
SOUNDS = ("rain", "rain_soft", "rain_medium", "rain_heavy")
DETECTOR = DEFAULT_DETECTOR

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, SLOPE, lo=-2, hi=2, why="real rain is close to flat per 1/3 octave"),
    Target(SOUNDS, kurtosis(3000, 8000), hi=4.5, why="drops are taps, not clicks"),
    # Every strength, not only the light ones: heavier rain has more of it, never less.
    Target(SOUNDS, BELOW_250, lo=-20,
           why="even light rain has body: drops on leaves, roofs and the ground"),
]
