"""A cave: many drip points near and far, each drop a click and a short rising blip, a few times
a second at irregular times, in a space with a short dark tail over a low rumble of air.

The figures from the real cave are of the one recording of realset.py (flare's cave droplets,
10 s); that recording carries a large DC offset, which the level measures here count as a steady
bed, so its figures below were taken with everything under 20 Hz removed."""

import numpy as np
from scipy.fft import irfft

from measures import db

from .common import *

ENFORCED = True
SOUNDS = ("cave_drip",)
DETECTOR = EventDetector(band_hz=(1000.0, 10000.0), threshold_db=15.0, background_s=2.0,
                         min_gap_s=0.05)

RING_BAND_HZ = (1000.0, 4000.0)
RING_FRAME_S = 0.005
RING_FALL_DB = 25.0
RING_LONGEST_S = 2.0


def ring_time(loop, detector=DETECTOR):
    """Median over the drops of how long the 1-4 kHz level takes to fall RING_FALL_DB under its
    peak: a drop's blip dies in tens of milliseconds; a note ringing on through a long reverb
    takes many times that."""
    spectrum = loop._spectra[2].copy()
    spectrum[(loop.bin_hz < RING_BAND_HZ[0]) | (loop.bin_hz >= RING_BAND_HZ[1])] = 0.0
    level = db((loop._frames(irfft(spectrum, n=loop.frames), RING_FRAME_S) ** 2).mean(axis=1))
    longest = int(round(RING_LONGEST_S / RING_FRAME_S))
    times = []
    for t in loop.events(detector).times:
        start = int(round(t / RING_FRAME_S))
        after = level[(start + np.arange(1, longest + 1)) % len(level)]
        under = np.nonzero(after <= level[start % len(level)] - RING_FALL_DB)[0]
        times.append((under[0] + 1 if len(under) else longest) * RING_FRAME_S)
    return float(np.median(times)) if times else float("nan")


RING = Measure(f"drop ring time, 1-4 kHz {RING_FALL_DB:g} dB under its peak, s (median)", ring_time)
DROP_RATE = Measure("drops per second", lambda l: l.events(DETECTOR).count / l.seconds)

TARGETS = [t for t in shared(SOUNDS) if t.measure is not SELF_SIMILARITY] + [
    # A drop is much like another drop, which alone makes two 2 s windows of them correlate up to
    # about 0.55 on this measure now that each holds eight or ten of them (0.7 when it held two
    # or three); a passage heard twice scores 1.
    Target(SOUNDS, SELF_SIMILARITY, hi=0.65, why="no passage comes back, though drops are alike"),
    # The real cave: 4.1 drops a second; the earlier loop, 1.2.
    Target(SOUNDS, DROP_RATE, lo=2.5, hi=8.0, why="drops fall a few times a second"),
    # The real cave: 0.56, several fairly steady drip points together; drops at random (Poisson)
    # times give 1, drops in bursts more.
    Target(SOUNDS, spacing_cv(DETECTOR), lo=0.4, hi=0.9,
           why="drip points at loose rates fall at irregular times together, never in bursts"),
    # The real cave: 10.9 dB; the earlier loop, whose drops were all much alike, 3.6.
    Target(SOUNDS, event_level_spread(DETECTOR), lo=5, why="drops range widely in size and distance"),
    # The real cave: 0.04 s; the earlier loop, whose drops rang through a long reverb, 0.45 s.
    Target(SOUNDS, RING, hi=0.15, why="a drop is a short blip, not a note ringing through the space"),
    Target(SOUNDS, QUIET, lo=-10, why="the space and its air never fall silent"),
]
