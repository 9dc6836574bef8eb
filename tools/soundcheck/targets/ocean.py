"""The sea: a few waves per loop at uneven spacing and of uneven size, each a rising roar, a
broadband crash and a long bright wash, with only the low rumble of distant surf in the lulls
between them; each wave breaks at its own place in the field."""

from .common import *

ENFORCED = True
SOUNDS = ("ocean", "ocean_calm", "ocean_surf", "ocean_shore")
BREAKERS = ("ocean", "ocean_surf", "ocean_shore")
# A wave is a rise of the broadband level well above the seconds around it; its sections, its
# wash and its backwash, all within a few seconds of the crash, belong to that one wave.
DETECTOR = EventDetector(band_hz=(200.0, 8000.0), frame_s=0.05, threshold_db=5.0,
                         background_s=8.0, min_gap_s=3.0)

# Every wave breaks with the same gesture, so the 2 s window of one crash matches another's as it
# would in any recording of surf; the shared bounds, made for steady textures, would forbid the
# waves themselves. A passage copied outright still comes back at 0.95 or more, and waves on a
# clock line up all at once, where uneven ones line up a pair at a time.
WAVE_GESTURES = (SELF_SIMILARITY, PERIODICITY)

TARGETS = [t for t in shared(SOUNDS) if t.measure not in WAVE_GESTURES] + [
    Target(SOUNDS, SELF_SIMILARITY, hi=0.92, why="no passage comes back as a copy"),
    Target(SOUNDS, PERIODICITY, hi=0.3, why="waves line up a pair at a time, not on a clock"),
    Target(SOUNDS, ABOVE_4K, lo=-14, why="breaking water and foam are bright hiss"),
    Target(SOUNDS, CENTROID_SPREAD, lo=0.4, hi=0.9,
           why="the colour follows each wave (dark lull, broadband crash, bright wash) and no "
               "further"),
    Target(SOUNDS, LEVEL_REPEAT, hi=0.4, why="waves do not arrive on a clock"),
    Target(BREAKERS, event_count(DETECTOR), lo=2, hi=4,
           why="breakers arrive every 6 to 14 s, so 2 to 4 in a loop of 20 to 24 s"),
    Target(("ocean_calm",), event_count(DETECTOR), lo=3, hi=6, why="calm water laps more often"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.1, why="waves come at uneven intervals"),
    Target(BREAKERS, short_gap(DETECTOR), lo=4.0,
           why="a wave takes seconds to break and wash out before the next"),
    Target(("ocean_calm",), short_gap(DETECTOR), lo=2.5, why="even lapping has lulls between"),
    Target(SOUNDS, event_level_spread(DETECTOR), lo=1.0, why="no two waves are the same size"),
    Target(SOUNDS, event_balance_spread(DETECTOR), lo=1.5, why="each wave breaks at its own place"),
    Target(("ocean", "ocean_shore"), PEAK_OVER_LULL, lo=9, hi=16,
           why="the lull between waves is 8 to 15 dB below the crashes"),
    Target(("ocean_surf",), PEAK_OVER_LULL, lo=12, hi=18, why="big surf crashes far over its lulls"),
    Target(("ocean_calm",), PEAK_OVER_LULL, lo=5, hi=10, why="calm water laps in gentler swells"),
]
