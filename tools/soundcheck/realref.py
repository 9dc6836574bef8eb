"""How far a sound sits from the real recordings of its family, on the full texture statistics.

Each sound is cut into stretches of SEGMENT_S (a shorter recording is one stretch), each stretch
made to wrap and measured within its family's band (texture.py); the sound's statistics are the
mean over its stretches. Each statistic is then divided by its spread across the stretches of the
family's recordings (never below a fifth of its spread across every recording measured in that
band, so that one that happens to agree in a family does not blow up), and the distance between
two sounds is the root mean square of those scaled differences, each group of statistics
(moments, cross-band correlations, modulation power, C1, C2, transients) weighing the same.

A sound's distance to its family is the median of its distances to the family's recordings; the
family's baseline is the median distance between two different recordings of it. The figures of
the recordings are committed (targets/real_figures.json) with where each came from, so that the
measure runs without the recordings; making them again needs the recordings (realset.py).
"""

import json
import math
import pathlib
import re
from itertools import combinations

import numpy as np

import texture

FIGURES = pathlib.Path(__file__).resolve().parent / "targets" / "real_figures.json"
SEGMENT_S = 10.0
LOW_HZ = 50.0
SPREAD_FLOOR = 0.2  # of the spread across every recording in the band
# Above this the loops' codecs may cut; the recordings are compared with the loops below it.
TOP_HZ = 16000.0


def segments(mono, rate, seconds=SEGMENT_S):
    n = int(round(seconds * rate))
    if len(mono) < 2 * n:
        return [mono]
    return [mono[i:i + n] for i in range(0, len(mono) - n + 1, n)]


def segment_statistics(mono, rate, band):
    return [texture.statistics(texture.made_to_wrap(s, rate), rate, band) for s in segments(mono, rate)]


def mean_statistics(mono, rate, band):
    stats = segment_statistics(mono, rate, band)
    return np.mean([s.values for s in stats], axis=0), stats[0]


def group_distance(a, b, spread, groups):
    """Per group, the mean square of the scaled differences."""
    z2 = ((np.asarray(a) - np.asarray(b)) / spread) ** 2
    return np.array([z2[groups == g].mean() for g in range(len(texture.GROUPS))])


def distance(a, b, spread, groups):
    return float(math.sqrt(group_distance(a, b, spread, groups).mean()))


class Family:
    """The committed figures of one family: its band, the spread of each statistic, and each
    recording's statistics."""

    def __init__(self, name, figures):
        self.name = name
        self.band = tuple(figures["band_hz"])
        self.spread = np.array(figures["spread"])
        self.recordings = figures["recordings"]
        self.vectors = [np.array(r["statistics"]) for r in self.recordings]
        self._names = None
        self._groups = np.array(figures["groups"])

    @property
    def groups(self):
        return self._groups

    @property
    def names(self):
        if self._names is None:
            rate = 2.5 * self.band[1]
            probe = np.random.default_rng(0).normal(size=int(rate * 2))
            self._names = texture.statistics(probe, rate, self.band).names
        return self._names

    def statistics_of(self, mono, rate):
        if rate / 2 < self.band[1]:
            raise ValueError(f"a sound at {rate:g} Hz does not hold the {self.name} band "
                             f"({self.band[1]:.0f} Hz)")
        return mean_statistics(mono, rate, self.band)[0]

    def distances(self, vector):
        return [distance(vector, r, self.spread, self.groups) for r in self.vectors]

    def distance_of(self, vector):
        return float(np.median(self.distances(vector)))

    def baseline(self):
        """Median distance between two different recordings; NaN with fewer than two."""
        pairs = [distance(a, b, self.spread, self.groups) for a, b in combinations(self.vectors, 2)]
        return float(np.median(pairs)) if pairs else float("nan")

    def furthest(self, vector, count=8):
        """The statistics where `vector` sits furthest outside the recordings: (name, value, lowest
        and highest recording, scaled distance to the nearest edge of their range)."""
        table = np.array(self.vectors)
        lo, hi = table.min(axis=0), table.max(axis=0)
        outside = np.maximum(lo - vector, 0) + np.maximum(vector - hi, 0)
        scaled = outside / self.spread
        order = np.argsort(-scaled)[:count]
        return [(self.names[i], vector[i], lo[i], hi[i], scaled[i]) for i in order if scaled[i] > 0]

    def group_distances(self, vector):
        """Per group, the median over the recordings of the group's root mean square."""
        per = np.array([group_distance(vector, r, self.spread, self.groups) for r in self.vectors])
        return np.sqrt(np.median(per, axis=0))


def load(path=FIGURES):
    data = json.loads(pathlib.Path(path).read_text())
    return {name: Family(name, fig) for name, fig in data["families"].items()}, data


# Making the figures (needs the recordings) ---------------------------------------------------


def build(loops_dir=None, log=print):
    """Measures every recording within its family's band: from 50 Hz to where the family's
    recordings, and the family's loops in `loops_dir` when given, all still hold."""
    import realset

    licences = realset.fetch(log=log)
    sounds = {}
    for r in realset.RECORDINGS:
        mono, rate = realset.read(r)
        sounds[r] = (mono, rate, texture.band_limit_hz(mono, rate))
        log(f"{r.family:8s}{r.name:45s}{len(mono) / rate:6.1f} s {rate:6.0f} Hz, "
            f"band to {sounds[r][2]:.0f} Hz")
    families = {}
    for family in realset.families():
        members = realset.of_family(family)
        limits = [sounds[r][2] for r in members] + [TOP_HZ] + _loop_limits(loops_dir, family)
        top = math.floor(min(limits) / 100.0) * 100.0
        band = (LOW_HZ, top)
        log(f"{family}: band {band[0]:.0f}-{band[1]:.0f} Hz")
        holding = [r for r in realset.RECORDINGS if sounds[r][2] >= top]
        per_recording = {r: segment_statistics(sounds[r][0], sounds[r][1], band) for r in holding}
        every = np.array([s.values for r in holding for s in per_recording[r]])
        own = np.array([s.values for r in members for s in per_recording[r]])
        floor = SPREAD_FLOOR * every.std(axis=0, ddof=1)
        spread = np.maximum(own.std(axis=0, ddof=1) if len(own) > 2 else every.std(axis=0, ddof=1),
                            np.maximum(floor, 1e-6))
        first = per_recording[members[0]][0]
        families[family] = {
            "band_hz": list(band),
            "groups": first.groups.tolist(),
            "spread": _rounded(spread),
            "recordings": [_recording_entry(r, sounds[r], per_recording[r], licences[r]) for r in members],
        }
    return {
        "about": "Summary statistics of real recordings from Debian packages, made by "
                 "`soundcheck.py --make-real-figures`; the recordings themselves are not kept here.",
        "segment_s": SEGMENT_S,
        "subbands": texture.SUBBANDS,
        "left_out": list(realset.LEFT_OUT),
        "families": families,
    }


def _loop_limits(loops_dir, family):
    if loops_dir is None:
        return []
    import soundfile

    from targets import FAMILIES

    module = next(m for m in FAMILIES if m.__name__.rsplit(".", 1)[-1] == family)
    limits = []
    for path in pathlib.Path(loops_dir).iterdir():
        if path.stem in module.SOUNDS:
            data, rate = soundfile.read(str(path), always_2d=True)
            limits.append(texture.band_limit_hz(data.mean(axis=1), rate))
    return limits


def _recording_entry(recording, sound, stats, licence):
    import realset

    mono, rate, limit = sound
    deb = sorted((realset.cache_dir() / "debs").glob(f"{recording.package}_*.deb"))
    version = deb[-1].name.split("_")[1].replace("%3a", ":") if deb else "?"
    return {
        "name": recording.name,
        "package": recording.package,
        "version": version,
        "file": recording.path,
        "span_s": list(recording.span_s) if recording.span_s else None,
        "licence": licence,
        "note": recording.note,
        "seconds": round(len(mono) / rate, 1),
        "rate": rate,
        "band_limit_hz": round(limit),
        "statistics": _rounded(np.mean([s.values for s in stats], axis=0)),
    }


def _rounded(values):
    return [float(f"{v:.5g}") for v in values]


def write(figures, path=FIGURES):
    text = json.dumps(figures, indent=1)
    # One line per list of numbers, so that a change of figures reads as a change of lines.
    text = re.sub(r"\[\s+([-0-9eE.,\s]+?)\s+\]", lambda m: "[" + " ".join(m.group(1).split()) + "]", text)
    pathlib.Path(path).write_text(text + "\n")
