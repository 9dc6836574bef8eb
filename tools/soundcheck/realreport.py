"""The loops against the real recordings: per loop its distance to its family's recordings, the
family's real-to-real baseline and the noises' distances, the statistics where it sits furthest,
and a picture of it beside each recording."""

import math

import numpy as np

import controls
import realref

CONTROL_SECONDS = 10.0


class Report:
    def __init__(self, figures_path=realref.FIGURES):
        self.families, self.figures = realref.load(figures_path)
        self._controls = {}

    def family_for(self, module):
        """The figures' family for a targets module (targets.wind -> "wind"), or None."""
        return self.families.get(module.__name__.rsplit(".", 1)[-1])

    def control_distances(self, family):
        """Distance of each control sound to the family's recordings."""
        if family.name not in self._controls:
            rate = controls.control_rate(family.band)
            self._controls[family.name] = {
                name: family.distance_of(family.statistics_of(make(CONTROL_SECONDS, rate, 7), rate))
                for name, make in controls.CONTROLS.items()}
        return self._controls[family.name]

    def measure(self, loop, module):
        family = self.family_for(module)
        if family is None:
            return None
        vector = family.statistics_of(loop.mono, loop.rate)
        return family, vector, family.distance_of(vector)


def print_table(report, loops, family_of, detail=False, out=print):
    names = list(controls.CONTROLS)
    short = {"pink noise": "pink", "white noise": "white", "brown noise": "brown",
             "noise at random levels": "rand.lvl"}
    out("sound".ljust(12) + "family".ljust(9) + "band kHz".rjust(9) + "recs".rjust(5) + "dist".rjust(7)
        + "base".rjust(7) + "".join(short[n].rjust(9) for n in names) + "p.real".rjust(8) + "  verdict")
    measured = []
    for loop in loops:
        module = family_of(loop.name)
        found = report.measure(loop, module)
        if found is None:
            out(loop.name.ljust(12) + module.__name__.rsplit(".", 1)[-1].ljust(9)
                + "  no real recordings of this family")
            continue
        family, vector, dist = found
        base = family.baseline()
        ctl = report.control_distances(family)
        verdict = _verdict(dist, base, ctl)
        out(loop.name.ljust(12) + family.name.ljust(9) + f"{family.band[1] / 1000:9.1f}"
            + f"{len(family.vectors):5d}" + _num(dist, 7) + _num(base, 7)
            + "".join(_num(ctl[n], 9) for n in names) + _num(family.real_probability(vector), 8)
            + "  " + verdict)
        measured.append((loop, family, vector, dist))
    out("")
    out("dist: median distance of the loop to its family's recordings; base: median distance between "
        "two of them; the noises: theirs. Distances are in spreads of the family's recordings "
        "(1 = a typical difference between two stretches of them), each group of statistics "
        "weighing the same. p.real: the family's classifier (real recordings against synthetic "
        "controls) on the loop.")
    print_validation(report, {f.name for _, f, _, _ in measured}, out)
    if detail:
        for loop, family, vector, dist in measured:
            print_detail(loop, family, vector, out)
    return measured


def discriminates(family, controls_distances):
    """Whether the distance tells the noises from the family's recordings: each noise at least
    DISCRIMINATES times as far as two recordings are from each other."""
    base = family.baseline()
    return not math.isnan(base) and min(controls_distances.values()) > DISCRIMINATES * base


def classifier_holds(family):
    real, synthetic = family.validated()
    return real >= HOLDS and synthetic >= HOLDS


DISCRIMINATES = 1.5
HOLDS = 0.8  # share of left-out sources' stretches kept on their side


def print_validation(report, names, out=print):
    out("")
    out(f"Where the measure holds (distance: every noise over {DISCRIMINATES:g} times the baseline; "
        f"classifier: left out one source at a time, at least {100 * HOLDS:.0f} % of the real and "
        "of the synthetic stretches on their side):")
    for name in sorted(names):
        family = report.families[name]
        real, synthetic = family.validated()
        by_distance = "yes" if discriminates(family, report.control_distances(family)) else "no"
        missed = [v["source"] for v in family.validation if v["right"] is not None and v["right"] < 0.5]
        out(f"  {name:8s} distance {by_distance:3s}  classifier: real {_pct(real)}, synthetic "
            f"{_pct(synthetic)} -> {'holds' if classifier_holds(family) else 'does not hold'}"
            + (f"; wrong on {', '.join(missed)}" if missed else ""))


def _pct(value):
    return "-" if math.isnan(value) else f"{100 * value:.0f} %"


def _num(value, width):
    return ("-" if value is None or math.isnan(value) else f"{value:.2f}").rjust(width)


def _verdict(dist, base, ctl):
    if math.isnan(base):
        return "no baseline (one recording)"
    nearest_control = min(ctl.values())
    if nearest_control <= DISCRIMINATES * base:
        return "the distance does not tell noise from these"
    if dist <= base:
        return "as close as two recordings"
    if dist < nearest_control:
        return "further than two recordings"
    return "as far as noise"


def print_detail(loop, family, vector, out=print):
    groups = family.group_distances(vector)
    out("")
    out(f"{loop.name} against {family.name} ({len(family.vectors)} recordings, "
        f"{family.band[0]:.0f}-{family.band[1]:.0f} Hz): by group "
        + ", ".join(f"{g} {d:.2f}" for g, d in zip(realref.texture.GROUPS, groups)))
    for name, value, lo, hi, scaled in family.furthest(vector):
        out(f"    {name:72s} {value:8.3f}   recordings {lo:8.3f} .. {hi:8.3f}   "
            f"{scaled:5.1f} spreads outside")


def draw_pictures(measured, directory, out=print):
    """One picture per loop: its spectrogram beside each recording of its family (the
    recordings must be in the cache)."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from scipy import signal

    import realset

    directory.mkdir(parents=True, exist_ok=True)
    for loop, family, vector, dist in measured:
        recs = [r for r in realset.of_family(family.name) if realset.local_path(r).exists()]
        fig, axes = plt.subplots(1 + len(recs), 1, figsize=(14, 2.6 * (1 + len(recs))), dpi=70,
                                 squeeze=False)
        sounds = [(f"{loop.name} (distance {dist:.2f})", loop.mono, loop.rate)]
        for r in recs:
            mono, rate = realset.read(r)
            sounds.append((f"{r.name} - {r.note}", mono, rate))
        for ax, (title, mono, rate) in zip(axes[:, 0], sounds):
            hz, t, power = signal.spectrogram(mono, rate, nperseg=2048, noverlap=1024)
            level = 10 * np.log10(np.maximum(power, 1e-20))
            top = np.percentile(level, 99.5)
            ax.pcolormesh(t, hz[1:], level[1:], vmin=top - 70, vmax=top, cmap="magma", shading="auto")
            ax.set_yscale("log")
            ax.set_ylim(30, 20000)
            ax.set_xlim(0, 60)
            ax.axhline(family.band[1], color="cyan", lw=0.6, ls="--")
            ax.set_title(title, fontsize=9, loc="left")
            ax.set_ylabel("Hz")
        axes[-1, 0].set_xlabel("s (dashed: top of the compared band)")
        fig.tight_layout()
        fig.savefig(directory / f"{loop.name}.png")
        plt.close(fig)
    out(f"pictures beside the real recordings in {directory}")
