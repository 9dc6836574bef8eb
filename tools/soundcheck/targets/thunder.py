"""Thunder in a storm a few kilometres off: strikes at uneven times, each opening with a crack
(near) or a soft boom (far) and rolling on for many seconds at about its level before it dies
away darkening, under rain heard from cover and a far rumble that fill the lulls between them."""

import numpy as np

from .common import *

ENFORCED = True
SOUNDS = ("thunder",)
# A strike lifts the low-frequency level far above the 20 s around it; the bursts of its own
# roll, within a few seconds of it, belong to it.
DETECTOR = EventDetector(band_hz=(20.0, 2000.0), frame_s=0.05, threshold_db=15.0,
                         background_s=20.0, min_gap_s=4.0)

BELOW_200 = Measure("energy below 200 Hz, dB of all", lambda l: l.band_db(20, 200))
PEAK = Measure("loudest 1/3-octave band, Hz", lambda l: l.peak_hz)
MIDS = band(500, 1600)


def _envelope_skew(loop, lo, hi):
    env = loop.envelopes[loop._bands_within(lo, hi)]
    centred = env - env.mean(axis=1, keepdims=True)
    var = np.maximum((centred**2).mean(axis=1), 1e-30)
    return float(((centred**3).mean(axis=1) / var**1.5).mean())


LOW_SKEW = Measure("envelope skew 70-200 Hz (mean)", lambda l: _envelope_skew(l, 70, 200))
BODY = band(100, 300)

TARGETS = [t for t in shared(SOUNDS) if t.measure not in (SELF_SIMILARITY, PERIODICITY)] + [
    # Every strike after a lull lifts nearly every band at once, and each roll now flickers as a
    # whole, every band together, as real rolls do: two different strikes' onsets correlate up
    # to 0.86 in this loop (0.93-0.97 in draws whose strikes all rose alike out of the lulls),
    # about as much as the one strike of the redeclipse storm does with itself (0.88); a
    # passage heard twice scores 1.
    Target(SOUNDS, SELF_SIMILARITY, hi=0.90, why="no passage comes back, though strikes are alike"),
    # A roll's slow swell and fall make windows a few seconds apart alike: the redeclipse storm
    # measures 0.46 here, the flightgear rolls 0.05, this loop 0.11; the render's own bound on
    # coming back on a clock is 0.15.
    Target(SOUNDS, PERIODICITY, hi=0.15, why="strikes do not come on a clock"),
    Target(SOUNDS, BELOW_200, lo=-2, why="most of thunder's energy lies below 200 Hz"),
    Target(SOUNDS, PEAK, lo=40, hi=160, why="distant thunder peaks around 50-120 Hz"),
    Target(SOUNDS, MIDS, hi=-12, why="above a few hundred Hz air and distance take thunder away"),
    Target(SOUNDS, ABOVE_4K, hi=-25, why="even a near crack is brief; the rest is dark"),
    Target(SOUNDS, BODY, lo=-8, why="rolls heard on laptop speakers, which give little below 150 Hz"),
    Target(SOUNDS, event_count(DETECTOR), lo=3, hi=8,
           why="a few distinct strikes per loop, not one continuous grumble"),
    Target(SOUNDS, PEAK_OVER_LULL, lo=22, why="real lulls between strikes, well below the rolls"),
    Target(SOUNDS, event_balance_spread(DETECTOR), lo=1.0, why="strikes come from different places"),
    # The real thunder of realset.py (three flightgear rolls, the redeclipse strike) measures
    # 0.02 to 0.29 here; the earlier loop, cracks over a bed far too quiet, measured 1.9.
    Target(SOUNDS, LOW_SKEW, hi=1.5,
           why="a roll holds its level for seconds; the storm is not lone cracks over silence"),
]
