"""What a target is, the measures the tables use, and the bounds every loop shares."""

from dataclasses import dataclass
from typing import Callable, Optional

from measures import EventDetector, Loop


@dataclass(frozen=True)
class Measure:
    name: str
    of: Callable[[Loop], float]


@dataclass(frozen=True)
class Target:
    sounds: tuple
    measure: Measure
    lo: Optional[float] = None
    hi: Optional[float] = None
    why: str = ""

    def bound(self):
        if self.lo is not None and self.hi is not None:
            return f"{self.lo:g} .. {self.hi:g}"
        return f">= {self.lo:g}" if self.lo is not None else f"<= {self.hi:g}"

    def holds(self, value):
        return (self.lo is None or value >= self.lo) and (self.hi is None or value <= self.hi)


def band(lo, hi=None):
    label = f"{lo / 1000:g}-{hi / 1000:g} kHz" if hi else f"above {lo / 1000:g} kHz"
    return Measure(f"energy {label}, dB of all", lambda l: l.band_db(lo, hi or l.rate))


BELOW_250 = Measure("energy below 250 Hz, dB of all", lambda l: l.band_db(20, 250))
ABOVE_4K = band(4000)
SLOPE = Measure("spectral slope 0.1-10 kHz, dB/octave", lambda l: l.slope_db_per_octave)
CENTROID_SPREAD = Measure("centroid spread, octaves (sd, 0.5 s)", lambda l: l.centroid_spread)
LOUDNESS_SPREAD = Measure("loudness spread, dB (p90-p10, 0.1 s)", lambda l: l.loudness_spread_db)
PEAK_OVER_LULL = Measure("peaks over the lull, dB (p98-p10, 0.1 s)", lambda l: l.peak_over_lull_db)
QUIET = Measure("10th-percentile level re median, dB", lambda l: l.quiet_db)
LEVEL_REPEAT = Measure("loudness-curve repeat at 2-10 s", lambda l: l.level_repeat)
SELF_SIMILARITY = Measure("envelope self-similarity", lambda l: l.self_similarity)
PERIODICITY = Measure("envelope periodicity", lambda l: l.periodicity)
ICC = Measure("left/right correlation", lambda l: l.icc())
ICC_LOW = Measure("left/right correlation below 300 Hz", lambda l: l.icc(20, 300))
KURTOSIS_MAX = Measure("largest subband envelope kurtosis", lambda l: l.kurtosis())
TONAL_PURITY = Measure("tonal purity of loud 20 ms frames", lambda l: l.tonal_purity())


def kurtosis(lo, hi):
    return Measure(f"envelope kurtosis {lo / 1000:g}-{hi / 1000:g} kHz (mean)",
                   lambda l: l.kurtosis(lo, hi, mean=True))


def modulation(lo_hz, hi_hz, below_hz=None):
    where = f" of bands below {below_hz / 1000:g} kHz" if below_hz else ""
    return Measure(f"modulation power {lo_hz:g}-{hi_hz:g} Hz{where}",
                   lambda l: l.modulation(lo_hz, hi_hz, 0.0, below_hz or 1e9))


def spacing_cv(detector):
    return Measure("event spacing CV", lambda l: l.events(detector).spacing_cv)


def short_gap(detector):
    return Measure("10th-percentile event gap, s", lambda l: l.events(detector).short_gap_s)


def event_count(detector):
    return Measure("events", lambda l: float(l.events(detector).count))


def event_level_spread(detector):
    return Measure("event level sd, dB", lambda l: l.events(detector).level_spread_db)


def event_balance_spread(detector):
    return Measure("event left/right balance sd, dB", lambda l: l.events(detector).balance_spread_db)


RUMBLE = modulation(0.5, 2, below_hz=1000)


def shared(sounds):
    """Bounds every loop meets: nothing that comes back audibly, on a clock or as a passage,
    and a stereo image like a real pair of microphones: coherent bass, wider highs."""
    return [
        Target(sounds, SELF_SIMILARITY, hi=0.5, why="no 2 s passage comes back recognisably"),
        Target(sounds, PERIODICITY, hi=0.10, why="the texture does not repeat on a clock"),
        Target(sounds, ICC_LOW, lo=0.6,
               why="bass is one source heard by both ears; decorrelated bass sounds phasey"),
        Target(sounds, ICC, lo=0.2, hi=0.9, why="wide but not mono, and not two unrelated sides"),
    ]


DEFAULT_DETECTOR = EventDetector()
