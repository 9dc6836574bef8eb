"""How far a sound sits from the real recordings of its family, on the full texture statistics.

Each sound is cut into stretches of SEGMENT_S (a shorter recording is one stretch), each stretch
made to wrap and measured within its family's band (texture.py); the sound's statistics are the
mean over its stretches. Each statistic is then divided by its spread across the stretches of the
family's recordings (never below a fifth of its spread across every recording measured in that
band, so that one that happens to agree in a family does not blow up). The scaled differences of
each kind of statistic are averaged over runs of POOL neighbouring subbands, and the distance
between two sounds is the root mean square of those, each group of statistics (moments,
cross-band correlations, modulation power, C1, C2, transients) weighing the same.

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
POOL = 4  # neighbouring subbands averaged before comparing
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


_LABEL = r" (at )?[\d.]+ k?Hz( / [\d.]+ k?Hz)?$"  # the subband(s) a statistic's name ends with


def pools(names, pool):
    """Indices of the statistics to average before they are compared: each kind of statistic
    (envelope skew, C1 at 4-8 Hz of neighbours, ...) over runs of `pool` neighbouring subbands.
    Two recordings differ band by band by chance; a sound that is not of their kind differs
    across many bands at once, and averaging keeps that while the chance differences shrink."""
    by_kind = {}
    for index, name in enumerate(names):
        by_kind.setdefault(re.sub(_LABEL, "", name), []).append(index)
    return [indices[i:i + pool] for indices in by_kind.values() for i in range(0, len(indices), pool)]


class Family:
    """The committed figures of one family: its band, the spread of each statistic, and each
    recording's statistics."""

    def __init__(self, name, figures):
        self.name = name
        self.band = tuple(figures["band_hz"])
        self.spread = np.array(figures["spread"])
        self.recordings = figures["recordings"]
        self.vectors = [np.array(r["statistics"]) for r in self.recordings]
        self.groups = np.array(figures["groups"])
        rate = 2.5 * self.band[1]
        probe = np.random.default_rng(0).normal(size=int(rate * 2))
        self.names = texture.statistics(probe, rate, self.band).names
        if len(self.names) != len(self.spread):
            raise ValueError(f"the {self.name} figures were made with other statistics; make them again")
        self._pools = pools(self.names, POOL)
        self._pool_groups = np.array([self.groups[p[0]] for p in self._pools])
        self.centre = np.mean(self.vectors, axis=0)
        classifier = figures.get("classifier")
        self.weights = np.array(classifier["weights"]) if classifier else None
        self.validation = classifier["validation"] if classifier else []

    def features(self, vector):
        """The statistics scaled and pooled as the distance takes them, about the recordings'
        mean: what the classifier weighs."""
        z = (np.asarray(vector) - self.centre) / self.spread
        return np.array([z[p].mean() for p in self._pools])

    def real_probability(self, vector):
        """How sure the family's classifier is that the sound is a real recording; NaN when the
        family has none."""
        import realclass

        if self.weights is None:
            return float("nan")
        return float(realclass.probability(self.weights, self.features(vector))[0])

    def validated(self):
        """From leaving one source out at a time: the share of real recordings' stretches and of
        controls' kept on their side, (real, controls); NaN where none was left out."""
        def share(real):
            rights = [v["right"] for v in self.validation if v["real"] == real and v["right"] is not None]
            return float(np.mean(rights)) if rights else float("nan")

        return share(True), share(False)

    def statistics_of(self, mono, rate):
        if rate / 2 < self.band[1]:
            raise ValueError(f"a sound at {rate:g} Hz does not hold the {self.name} band "
                             f"({self.band[1]:.0f} Hz)")
        return mean_statistics(mono, rate, self.band)[0]

    def group_distance(self, a, b):
        """Per group, the mean square of the scaled differences, averaged in pools."""
        z = (np.asarray(a) - np.asarray(b)) / self.spread
        pooled = np.array([z[p].mean() for p in self._pools])
        return np.array([np.mean(pooled[self._pool_groups == g] ** 2) for g in range(len(texture.GROUPS))])

    def distance(self, a, b):
        return float(math.sqrt(self.group_distance(a, b).mean()))

    def distances(self, vector):
        return [self.distance(vector, r) for r in self.vectors]

    def distance_of(self, vector):
        return float(np.median(self.distances(vector)))

    def baseline(self):
        """Median distance between two different recordings; NaN with fewer than two."""
        pairs = [self.distance(a, b) for a, b in combinations(self.vectors, 2)]
        return float(np.median(pairs)) if pairs else float("nan")

    def furthest(self, vector, count=8):
        """Where `vector` sits furthest outside the recordings, each kind of statistic over a few
        neighbouring subbands as the distance pools them: (what, value, lowest and highest
        recording, distance to the nearer end of their range in spreads)."""
        rows = []
        for pool in self._pools:
            value = float(np.mean(np.asarray(vector)[pool]))
            recs = [float(np.mean(r[pool])) for r in self.vectors]
            lo, hi = min(recs), max(recs)
            outside = max(lo - value, 0.0) + max(value - hi, 0.0)
            rows.append((self._pool_label(pool), value, lo, hi, outside / float(np.mean(self.spread[pool]))))
        rows.sort(key=lambda row: -row[4])
        return [row for row in rows[:count] if row[4] > 0]

    def _pool_label(self, pool):
        first, last = self.names[pool[0]], self.names[pool[-1]]
        kind = re.sub(_LABEL, "", first)
        if len(pool) == 1 or kind == first:
            return first
        where = lambda name: re.search(_LABEL, name).group(0).strip().replace("at ", "")
        return f"{kind} at {where(first)} .. {where(last)}"

    def group_distances(self, vector):
        """Per group, the median over the recordings of the group's root mean square."""
        per = np.array([self.group_distance(vector, r) for r in self.vectors])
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
        entry = {
            "band_hz": list(band),
            "groups": first.groups.tolist(),
            "spread": _rounded(spread),
            "recordings": [_recording_entry(r, sounds[r], per_recording[r], licences[r]) for r in members],
        }
        entry["classifier"] = _classifier(Family(family, entry), members, per_recording, log)
        families[family] = entry
    return {
        "about": "Summary statistics of real recordings from Debian packages, made by "
                 "`soundcheck.py --make-real-figures`; the recordings themselves are not kept here.",
        "segment_s": SEGMENT_S,
        "subbands": texture.SUBBANDS,
        "left_out": list(realset.LEFT_OUT),
        "families": families,
    }


def _classifier(family, members, per_recording, log):
    import realclass

    real = {r.name: [s.values for s in per_recording[r]] for r in members}
    weights, validation = realclass.train(family, real,
                                          realclass.control_statistics(family.name, family.band, log))
    for v in validation:
        log(f"    left out {v['source']}: {v['right']}")
    return {"l2": realclass.L2, "weights": _rounded(weights), "validation": validation}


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
    known = realset.version_file(recording.package)
    version = known.read_text().strip() if known.exists() else "?"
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
