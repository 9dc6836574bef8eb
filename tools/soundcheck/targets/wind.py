"""Wind: steady low-frequency air with gusts that change its level, not its colour (a filter
sweep on a clock is what gives synthetic wind away), and whistles only where something sings."""

from .common import *

ENFORCED = True
SOUNDS = ("wind", "wind_gust", "wind_howl", "wind_draft", "wind_soft")
DETECTOR = DEFAULT_DETECTOR
OPEN_AIR = ("wind", "wind_gust", "wind_howl", "wind_soft")

TARGETS = shared(SOUNDS) + [
    Target(OPEN_AIR, BELOW_250, lo=-3, why="outdoor wind is mostly energy below 250 Hz"),
    Target(OPEN_AIR, ABOVE_4K, hi=-28, why="moving air has almost nothing above 4 kHz"),
    Target(SOUNDS, CENTROID_SPREAD, hi=0.4, why="gusts change the level, not the colour"),
    Target(("wind_draft",), BELOW_250, lo=-3, why="a draught is still moving air, mostly low"),
    Target(("wind_draft",), ABOVE_4K, hi=-18,
           why="air squeezed through a gap hisses higher than open wind, yet little above 4 kHz"),
    Target(("wind_gust",), LOUDNESS_SPREAD, lo=5, why="the gusts are what this one is about"),
]
