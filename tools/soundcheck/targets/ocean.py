"""The sea: broadband crashes at irregular (gamma-distributed) times, each with a long wash of
bubbly hiss; the brightness stays put while the level rises and falls."""

from .common import *

ENFORCED = True
SOUNDS = ("ocean", "ocean_calm", "ocean_surf", "ocean_shore")
# A wave is a rise of the broadband level well above the seconds around it.
DETECTOR = EventDetector(band_hz=(200.0, 8000.0), frame_s=0.05, threshold_db=4.0,
                         background_s=8.0, min_gap_s=1.5)

TARGETS = shared(SOUNDS) + [
    Target(SOUNDS, ABOVE_4K, lo=-14, why="breaking water and foam are bright hiss"),
    Target(SOUNDS, CENTROID_SPREAD, hi=0.4, why="waves change the level, not the colour"),
    Target(SOUNDS, LEVEL_REPEAT, hi=0.4, why="waves do not arrive on a clock"),
    Target(("ocean", "ocean_surf", "ocean_shore"), LOUDNESS_SPREAD, lo=4,
           why="each wave rises and falls"),
    Target(("ocean_calm",), LOUDNESS_SPREAD, lo=3, why="calm water laps in gentler swells"),
]
