"""Whether a long render still sounds like its file: the loop statistics of both, side by side.

Varying a loop must not change what the sound is: how its energy spreads over the spectrum,
how far its level and colour wander, how spiky and how modulated its bands are, how wide it
is, and how many events it holds and how they fall. Each statistic has a tolerance, either a
share of the file's value (for statistics that scale, such as an event rate or a kurtosis) or
an amount in its own unit (for levels in dB and correlations). The tolerances were set on ten
minutes of each catalog sound: one read head jumping at random through its loop (stretches of
3-8 s, 0.5 s crossfades) keeps them for the steady sounds, and breaks them only where it breaks
something real (the rhythm of waves, thunder strikes cut in two); two heads mixed, with events
twice as dense or smeared into each other, break them for every sound with events, and not for
steady wind. How strongly the level comes back after a fixed time counts only when it rises:
varying a loop may well make it less like a clock. The other statistics of how a loop repeats
itself are left to the repetition measures.
"""

import math
from dataclasses import dataclass
from typing import Callable

from targets import common as m


@dataclass(frozen=True)
class Statistic:
    name: str
    of: Callable  # (loop, family) -> value
    tolerance: float
    relative: bool  # the tolerance is a share of the file's value, not an amount
    # Only a rise counts: a statistic of repeating, which variation may well lower.
    rise_only: bool = False


def _events(loop, family):
    return loop.events(family.DETECTOR)


STATISTICS = (
    Statistic("<250 dB", lambda l, f: l.band_db(20, 250), 1.0, False),
    Statistic(".5-1.6k dB", lambda l, f: l.band_db(500, 1600), 1.0, False),
    Statistic(">4k dB", lambda l, f: l.band_db(4000, l.rate), 1.5, False),
    Statistic("slope dB/oct", lambda l, f: l.slope_db_per_octave, 0.3, False),
    Statistic("centroid sd", lambda l, f: l.centroid_spread, 0.2, True),
    Statistic("loudness spread dB", lambda l, f: l.loudness_spread_db, 1.0, False),
    Statistic("peak/lull dB", lambda l, f: l.peak_over_lull_db, 1.5, False),
    Statistic("p10 dB", lambda l, f: l.quiet_db, 1.0, False),
    Statistic("level repeat", lambda l, f: l.level_repeat, 0.15, False, rise_only=True),
    Statistic("icc", lambda l, f: l.icc(), 0.05, False),
    Statistic("icc <300", lambda l, f: l.icc(20, 300), 0.05, False),
    Statistic("kurtosis 3-8k", lambda l, f: l.kurtosis(3000, 8000, mean=True), 0.15, True),
    Statistic("kurtosis max", lambda l, f: l.kurtosis(), 0.25, True),
    Statistic("modulation .5-2", lambda l, f: m.RUMBLE.of(l), 0.25, True),
    Statistic("modulation 4-16", lambda l, f: l.modulation(4, 16), 0.25, True),
    Statistic("events/min", lambda l, f: 60.0 * _events(l, f).count / l.seconds, 0.15, True),
    Statistic("event spacing cv", lambda l, f: _events(l, f).spacing_cv, 0.25, True),
    Statistic("gap10 s", lambda l, f: _events(l, f).short_gap_s, 0.25, True),
    Statistic("event level sd dB", lambda l, f: _events(l, f).level_spread_db, 1.5, False),
    Statistic("event balance sd dB", lambda l, f: _events(l, f).balance_spread_db, 1.5, False),
)


@dataclass
class Comparison:
    name: str
    own: float
    render: float
    tolerance: float
    relative: bool
    rise_only: bool = False

    @property
    def difference(self):
        if self.relative:
            if self.own == 0:
                return 0.0 if self.render == 0 else math.inf
            return (self.render - self.own) / abs(self.own)
        return self.render - self.own

    @property
    def holds(self):
        # A statistic the file does not have (no events) must not appear in the render either.
        if math.isnan(self.own) or math.isnan(self.render):
            return math.isnan(self.own) and math.isnan(self.render)
        return self.change <= self.tolerance

    @property
    def change(self):
        """The size of the difference that counts."""
        return max(self.difference, 0.0) if self.rise_only else abs(self.difference)

    @property
    def share_of_tolerance(self):
        """How much of its tolerance the difference uses: above 1 is a change."""
        if math.isnan(self.own) or math.isnan(self.render):
            return 0.0 if self.holds else math.inf
        return self.change / self.tolerance

    def describe(self):
        if math.isnan(self.own) or math.isnan(self.render):
            # An event statistic where one side has too few events to have it.
            return f"{self.name} {self.own:.3g} -> {self.render:.3g} (one side has none)"
        change = f"{100 * self.difference:+.0f} %" if self.relative else f"{self.difference:+.3g}"
        bound = f"{100 * self.tolerance:.0f} %" if self.relative else f"{self.tolerance:g}"
        bound += ", a rise only" if self.rise_only else ""
        return f"{self.name} {self.own:.3g} -> {self.render:.3g} ({change}, tolerance {bound})"


@dataclass
class TextureMatch:
    comparisons: list

    @property
    def unchanged(self):
        return all(c.holds for c in self.comparisons)

    @property
    def changed(self):
        return [c for c in self.comparisons if not c.holds]

    @property
    def worst(self):
        return max(self.comparisons, key=lambda c: c.share_of_tolerance)


def statistics_of(loop, family):
    """Every statistic of a loop (a measures.Loop), with the event detector of the sound's
    family: what a comparison needs of it, without the loop."""
    return {s.name: s.of(loop, family) for s in STATISTICS}


def match_texture(own, render):
    """The render's statistics against the file's, each as statistics_of gives them."""
    return TextureMatch([Comparison(s.name, own[s.name], render[s.name], s.tolerance, s.relative, s.rise_only)
                         for s in STATISTICS])
