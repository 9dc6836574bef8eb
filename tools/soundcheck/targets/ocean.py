"""The sea: breakers one after another at uneven spacing and of uneven size, each building,
breaking and drawing back, so that the level swells and sinks over seconds with the whole
spectrum moving together; the foam fizzing with clicks between and after; each wave breaking
at its own place along the shore.

Where a bound comes from the real recordings (realset.py: a shore recorded at 11 kHz, so only
up to ~4.8 kHz, and a full-band seashore of 12.4 s), their figures on the same measure are in
its reason. With only the second reaching above 5 kHz, the fizz rests on that one recording and
on the physics of bubbles."""

from .common import *

ENFORCED = True
SOUNDS = ("ocean", "ocean_calm", "ocean_surf", "ocean_shore")
BREAKERS = ("ocean", "ocean_surf", "ocean_shore")
# A wave is a rise of the broadband level well above the seconds around it; its sections, its
# wash and its backwash, all within a few seconds of the crash, belong to that one wave.
DETECTOR = EventDetector(band_hz=(200.0, 8000.0), frame_s=0.05, threshold_db=5.0,
                         background_s=8.0, min_gap_s=3.0)


def _real_distance(loop):
    import realref

    family = realref.load()[0]["ocean"]
    return family.distance_of(family.statistics_of(loop.mono, loop.rate))


def _real_baseline():
    import realref

    return round(realref.load()[0]["ocean"].baseline(), 3)


CO_MODULATION = Measure("envelope correlation of the subbands 0.1-4.5 kHz",
                        lambda l: l.co_modulation(100.0, 4500.0))
FIZZ = Measure("clicks in 3-10 kHz over the hiss (p99.9 of 2.5 ms power re the 0.25 s median)",
               lambda l: l.fizz(3000.0, 10000.0))
WAVES_PER_MINUTE = Measure("waves a minute",
                           lambda l: l.events(DETECTOR).count / l.seconds * 60.0)
REAL_DISTANCE = Measure("full-statistics distance to the real sea recordings", _real_distance)

# Every wave breaks with the same gesture, so the 2 s window of one crash matches another's as it
# would in any recording of surf; the shared bounds, made for steady textures, would forbid the
# waves themselves. A passage copied outright still comes back at 0.95 or more, and waves on a
# clock line up all at once, where uneven ones line up a pair at a time.
WAVE_GESTURES = (SELF_SIMILARITY, PERIODICITY)

TARGETS = [t for t in shared(SOUNDS) if t.measure not in WAVE_GESTURES] + [
    Target(SOUNDS, SELF_SIMILARITY, hi=0.92, why="no passage comes back as a copy"),
    Target(SOUNDS, PERIODICITY, hi=0.3, why="waves line up a pair at a time, not on a clock"),
    Target(SOUNDS, REAL_DISTANCE, hi=_real_baseline(),
           why="as close to the real recordings as they are to each other"),
    Target(SOUNDS, ABOVE_4K, lo=-14, why="breaking water and foam are bright hiss"),
    Target(SOUNDS, CENTROID_SPREAD, lo=0.15, hi=0.45,
           why="the colour moves a little with each wave, no more (0.21 and 0.33 octaves in the "
               "recordings)"),
    Target(SOUNDS, CO_MODULATION, lo=0.3, hi=0.52,
           why="the whole spectrum swells and sinks with the waves (0.33 and 0.48 in the "
               "recordings), not one crash at a time over a steady surf"),
    Target(SOUNDS, LOUDNESS_SPREAD, lo=6, hi=13.5,
           why="the level rises and falls with every wave (6.5 and 11.7 dB in the recordings)"),
    Target(SOUNDS, RUMBLE, lo=0.0015, hi=0.006,
           why="the roar surges every second or so (0.0020 and 0.0031 in the recordings)"),
    Target(SOUNDS, FIZZ, lo=6.5, hi=12,
           why="foam fizzes with bubbles bursting, clicks standing clear of its hiss (7.8 in the "
               "full-band recording; steady noise 2.0)"),
    Target(SOUNDS, LEVEL_REPEAT, hi=0.55,
           why="waves come at a typical period (0.49 in the recording of several), not on a clock"),
    Target(BREAKERS, WAVES_PER_MINUTE, lo=3, hi=10,
           why="breakers arrive every 6 to 14 s, some too small to stand out (7.8 and 9.7 a "
               "minute found in the recordings)"),
    Target(("ocean_calm",), WAVES_PER_MINUTE, lo=5, hi=14,
           why="calm water laps more often, as small waves on a beach do (up to 9.7 a minute in "
               "the recordings of surf), though never so fast that one runs into the next"),
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.1, why="waves come at uneven intervals"),
    Target(BREAKERS, short_gap(DETECTOR), lo=4.0,
           why="a wave takes seconds to break and wash out before the next"),
    Target(("ocean_calm",), short_gap(DETECTOR), lo=2.5, why="even lapping has lulls between"),
    Target(SOUNDS, event_level_spread(DETECTOR), lo=0.5,
           why="no two waves are the same size (0.5 and 2.5 dB in the recordings)"),
    Target(SOUNDS, event_balance_spread(DETECTOR), lo=1.0,
           why="each wave breaks at its own place (1.0 dB in the one stereo recording)"),
    Target(("ocean", "ocean_shore"), PEAK_OVER_LULL, lo=9, hi=16,
           why="the lull between waves is 8 to 15 dB below the crashes"),
    Target(("ocean_surf",), PEAK_OVER_LULL, lo=12, hi=18, why="big surf crashes far over its lulls"),
    Target(("ocean_calm",), PEAK_OVER_LULL, lo=8, hi=14,
           why="calm water laps in gentler swells, at the gentle end of real surf (8.8 and 13.1 dB "
               "in the recordings)"),
]
