"""Thunder over light rain: strikes at random (Poisson) times with random sizes, each a crack
and a rolling, slowly modulated low rumble made of many delayed, distance-darkened echoes."""

from .common import *

ENFORCED = True
SOUNDS = ("thunder",)
# A strike is a rise of the low-frequency level far above the rain around it.
DETECTOR = EventDetector(band_hz=(20.0, 2000.0), frame_s=0.05, threshold_db=6.0,
                         background_s=10.0, min_gap_s=1.0)

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, ABOVE_4K, hi=-25, why="the air takes the highs off distant thunder"),
    Target(SOUNDS, RUMBLE, lo=0.05, why="thunder rolls: slow swells of the rumble"),
]
