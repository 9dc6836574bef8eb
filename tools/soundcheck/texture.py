"""The full texture statistics of McDermott & Simoncelli (2011), taken within a given band.

A sound texture is summarised by the statistics of its cochlear subband envelopes: their moments,
how the bands' envelopes move together, how their power spreads over modulation rates, and how
the modulation bands correlate across subbands (C1) and across rates within a subband (C2).
Transient statistics are added, since rain, fire and drips are told apart by their onsets.

Every statistic is taken within one band, given by the caller: two sounds are only compared
within the band both of them hold, so that a recording cut at 10 kHz is not told from a loop by
what it lacks. The signal is treated as one period of a loop (spectra over the whole period);
a stretch of a longer recording is first made to wrap with a short crossfade.
"""

from dataclasses import dataclass
from functools import cached_property

import numpy as np
from scipy import ndimage, signal
from scipy.fft import irfft, next_fast_len, rfft

ENVELOPE_RATE = 400.0
SUBBANDS = 36
COMPRESSION = 0.3
CROSS_OFFSETS = (1, 2, 3, 5, 8, 12)  # subband pairs whose envelope correlation is kept
MODULATION_EDGES_HZ = (0.5, 1, 2, 4, 8, 16, 32, 64, 128)
C1_OFFSETS = (1, 2)
C1_MODULATION_BANDS = (2, 3, 4, 5, 6, 7)  # 2-4 Hz .. 64-128 Hz
HIGH_BAND_HZ = 3000.0
ONSET_FRAME_S = 0.01
WRAP_FADE_S = 0.5

GROUPS = ("moments", "cross-band", "modulation", "C1", "C2", "transients")


def erb_number(hz):
    return 21.4 * np.log10(1.0 + 0.00437 * np.asarray(hz, dtype=float))


def erb_to_hz(erb):
    return (10.0 ** (np.asarray(erb, dtype=float) / 21.4) - 1.0) / 0.00437


def subband_centres(band_hz, count=SUBBANDS):
    lo, hi = erb_number(band_hz[0]), erb_number(band_hz[1])
    step = (hi - lo) / (count + 1)
    # The outermost filters reach the band's edges and no further.
    return erb_to_hz(np.linspace(lo + step, hi - step, count)), step


def made_to_wrap(x, rate, fade_s=WRAP_FADE_S):
    """A stretch of a longer recording as a loop: its last `fade_s` crossfaded (equal power)
    into its start, so that the wrap is no click."""
    n = int(round(fade_s * rate))
    if n <= 0 or len(x) < 4 * n:
        return np.asarray(x, dtype=float)
    x = np.asarray(x, dtype=float)
    ramp = np.sin(0.5 * np.pi * (np.arange(n) + 0.5) / n)
    out = x[: len(x) - n].copy()
    out[:n] = out[:n] * ramp + x[len(x) - n:] * ramp[::-1]
    return out


def band_limit_hz(x, rate):
    """Where the recording's spectrum ends: the highest frequency whose smoothed level is within
    50 dB of its level at 0.5-4 kHz, times 0.9 for the filter's slope. A recording resampled to
    22 kHz or coded with a lowpass stops there; a full-band one reaches near Nyquist."""
    hz, psd = signal.welch(x, rate, nperseg=4096)
    level = 10 * np.log10(np.maximum(psd, 1e-30))
    smooth = np.convolve(level, np.ones(9) / 9, mode="same")
    ref = np.median(level[(hz >= 500) & (hz <= 4000)])
    inside = np.nonzero((smooth >= ref - 50) & (hz <= 0.98 * rate / 2))[0]
    return float(min(0.9 * hz[inside[-1]], 0.45 * rate)) if len(inside) else 0.45 * rate


def _fast_length(n):
    length = n
    while next_fast_len(length, real=True) != length:
        length -= 1
    return length


@dataclass
class Statistics:
    """One sound's statistics: `values` in a fixed order, `names` saying what each is, and
    `groups` which of GROUPS it belongs to."""

    values: np.ndarray
    names: list
    groups: np.ndarray

    def group(self, name):
        return self.values[self.groups == GROUPS.index(name)]


class Texture:
    """The statistics of a mono signal within `band_hz`."""

    def __init__(self, mono, rate, band_hz):
        self.rate = float(rate)
        self.band_hz = (float(band_hz[0]), float(band_hz[1]))
        x = np.asarray(mono, dtype=float)
        # A length of small prime factors makes the whole-period spectrum fast; the few samples
        # dropped (well under 1 %) leave a step at the wrap no louder than the sound itself.
        x = x[: _fast_length(len(x))]
        self.centres, self.step = subband_centres(self.band_hz)
        self.seconds = len(x) / self.rate
        spectrum = rfft(x)
        hz = np.arange(len(spectrum)) * self.rate / len(x)
        inside = (hz >= self.band_hz[0]) & (hz <= self.band_hz[1])
        power = np.sum(np.abs(spectrum[inside]) ** 2)
        # Levels differ between recordings; only the band's own balance is compared.
        spectrum = spectrum / np.sqrt(max(power, 1e-30) / len(x) ** 2 * 2)
        self.envelopes = self._envelopes(spectrum, hz, len(x))
        self.compressed = self.envelopes ** COMPRESSION

    def _envelopes(self, spectrum, hz, frames):
        """Hilbert envelope of each cochlear subband at ENVELOPE_RATE. The filters are half
        cosines on the ERB scale reaching the neighbouring centres."""
        bin_erb = erb_number(hz)
        out_len = next_fast_len(int(round(self.seconds * ENVELOPE_RATE)))
        self.envelope_rate = out_len / self.seconds
        rows = []
        for centre in erb_number(self.centres):
            sel = np.nonzero(np.abs(bin_erb - centre) < self.step)[0]
            weights = np.cos(0.5 * np.pi * (bin_erb[sel] - centre) / self.step)
            length = next_fast_len(max(2 * len(sel), out_len))
            baseband = np.zeros(length, dtype=complex)
            baseband[: len(sel)] = spectrum[sel] * weights
            analytic = np.fft.ifft(baseband) * (2.0 * length / frames)
            rows.append(signal.resample(np.abs(analytic), out_len))
        return np.maximum(np.array(rows), 1e-12)

    # The statistics -------------------------------------------------------------------------

    def statistics(self):
        parts = [self._moments(), self._cross_band(), self._modulation_power(), self._c1(),
                 self._c2(), self._transients()]
        values, names, groups = [], [], []
        for index, (vals, labels) in enumerate(parts):
            values.extend(vals)
            names.extend(labels)
            groups.extend([index] * len(vals))
        return Statistics(np.array(values, dtype=float), names, np.array(groups))

    def _label(self, k):
        hz = self.centres[k]
        return f"{hz / 1000:.2f} kHz" if hz >= 1000 else f"{hz:.0f} Hz"

    def _moments(self):
        env = self.compressed
        mean = env.mean(axis=1)
        centred = env - mean[:, None]
        var = (centred**2).mean(axis=1)
        skew = (centred**3).mean(axis=1) / np.maximum(var, 1e-30) ** 1.5
        kurt = (centred**4).mean(axis=1) / np.maximum(var, 1e-30) ** 2
        values = np.concatenate([mean, var / np.maximum(mean**2, 1e-30), skew, np.log(kurt)])
        names = [f"{what} {self._label(k)}" for what in
                 ("envelope mean", "envelope variance/mean²", "envelope skew", "envelope log-kurtosis")
                 for k in range(len(mean))]
        return values, names

    def _cross_band(self):
        corr = np.corrcoef(self.compressed)
        values, names = [], []
        for offset in CROSS_OFFSETS:
            for k in range(len(self.centres) - offset):
                values.append(corr[k, k + offset])
                names.append(f"envelope correlation, bands {offset} apart, {self._label(k)} / "
                             f"{self._label(k + offset)}")
        return values, names

    @cached_property
    def _envelope_spectrum(self):
        env = self.compressed
        centred = env - env.mean(axis=1, keepdims=True)
        hz = np.arange(env.shape[1] // 2 + 1) * self.envelope_rate / env.shape[1]
        return rfft(centred, axis=1), hz

    def _modulation_band(self, spectrum, hz, index, analytic=False):
        lo, hi = MODULATION_EDGES_HZ[index], MODULATION_EDGES_HZ[index + 1]
        masked = spectrum * ((hz >= lo) & (hz < hi))[None, :]
        n = self.compressed.shape[1]
        if not analytic:
            return irfft(masked, n=n, axis=1)
        full = np.zeros((masked.shape[0], n), dtype=complex)
        full[:, : masked.shape[1]] = 2 * masked
        return np.fft.ifft(full, axis=1)

    def _modulation_power(self):
        """Power of each subband's compressed envelope in octave modulation bands, relative to
        the envelope's squared mean (log10)."""
        spectrum, hz = self._envelope_spectrum
        n = self.compressed.shape[1]
        mean_sq = self.compressed.mean(axis=1) ** 2
        values, names = [], []
        for k in range(len(self.centres)):
            for m in range(len(MODULATION_EDGES_HZ) - 1):
                sel = (hz >= MODULATION_EDGES_HZ[m]) & (hz < MODULATION_EDGES_HZ[m + 1])
                power = 2.0 * np.sum(np.abs(spectrum[k, sel]) ** 2) / n**2 / max(mean_sq[k], 1e-30)
                values.append(np.log10(max(power, 1e-7)))
                names.append(f"modulation power {self._rate_label(m)} at {self._label(k)}")
        return values, names

    @staticmethod
    def _rate_label(m):
        return f"{MODULATION_EDGES_HZ[m]:g}-{MODULATION_EDGES_HZ[m + 1]:g} Hz"

    def _c1(self):
        """Correlation of neighbouring subbands' envelopes within one modulation band."""
        spectrum, hz = self._envelope_spectrum
        values, names = [], []
        for m in C1_MODULATION_BANDS:
            band = self._modulation_band(spectrum, hz, m)
            norm = band / np.maximum(np.linalg.norm(band, axis=1, keepdims=True), 1e-30)
            for offset in C1_OFFSETS:
                corr = np.sum(norm[:-offset] * norm[offset:], axis=1)
                values.extend(corr)
                names.extend(f"C1 {self._rate_label(m)}, bands {offset} apart, {self._label(k)} / "
                             f"{self._label(k + offset)}"
                             for k in range(len(corr)))
        return values, names

    def _c2(self):
        """Correlation within a subband of one modulation band, its phase doubled, with the band
        an octave above: how sharp the envelope's rises and falls are (real and imaginary)."""
        spectrum, hz = self._envelope_spectrum
        bands = [self._modulation_band(spectrum, hz, m, analytic=True)
                 for m in range(1, len(MODULATION_EDGES_HZ) - 1)]
        values, names = [], []
        for m, (low, high) in enumerate(zip(bands[:-1], bands[1:]), start=1):
            doubled = low**2 / np.maximum(np.abs(low), 1e-30)
            cross = np.sum(np.conj(doubled) * high, axis=1)
            norm = np.sqrt(np.sum(np.abs(doubled) ** 2, axis=1) * np.sum(np.abs(high) ** 2, axis=1))
            c2 = cross / np.maximum(norm, 1e-30)
            for part, label in ((c2.real, "real"), (c2.imag, "imag")):
                values.extend(part)
                names.extend(f"C2 {label} {self._rate_label(m)} / {self._rate_label(m + 1)} at "
                             f"{self._label(k)}" for k in range(len(part)))
        return values, names

    # Transients -----------------------------------------------------------------------------

    def _onset_curve(self):
        """Mean over the subbands of the rise of each band's level from one 10 ms frame to the
        next (dB, rises only): a drop, a crackle or a crack lifts many bands at once."""
        per = int(round(ONSET_FRAME_S * self.envelope_rate))
        power = self.envelopes**2
        count = power.shape[1] // per
        frames = power[:, : count * per].reshape(power.shape[0], count, per).mean(axis=2)
        level = 10 * np.log10(np.maximum(frames, 1e-12))
        rise = np.maximum(level - np.roll(level, 1, axis=1), 0.0)
        return rise.mean(axis=0)

    def onsets(self):
        """Frames whose rise is a local peak (within 50 ms) and at least three times the
        median rise, and the rise at each."""
        curve = self._onset_curve()
        peak = ndimage.maximum_filter1d(curve, size=11, mode="wrap")
        floor = np.median(curve)
        found = np.nonzero((curve >= peak) & (curve >= 3.0 * floor))[0]
        return found * self.seconds / len(curve), curve[found] / max(floor, 1e-12)

    def _high_band_power(self):
        high = self.centres >= HIGH_BAND_HZ
        if high.sum() < 3:
            high = np.arange(len(self.centres)) >= 3 * len(self.centres) // 4
        return (self.envelopes[high] ** 2).sum(axis=0)

    def _transients(self):
        times, strengths = self.onsets()
        rate = len(times) / self.seconds
        if len(times) > 2:
            gaps = np.diff(np.append(times, times[0] + self.seconds))
            cv = float(np.std(gaps) / np.mean(gaps))
        else:
            cv = 0.0
        median_strength = float(np.median(np.log2(strengths))) if len(strengths) else 0.0
        top_strength = float(np.percentile(np.log2(strengths), 90)) if len(strengths) else 0.0
        high = self._high_band_power()
        centred = high - high.mean()
        kurt = float((centred**4).mean() / max((centred**2).mean() ** 2, 1e-30))
        per = int(round(0.02 * self.envelope_rate))
        frames = high[: len(high) // per * per].reshape(-1, per).mean(axis=1)
        crest = float(np.log10(np.percentile(frames, 99) / max(np.median(frames), 1e-30)))
        values = [np.log10(1.0 + rate), cv, median_strength, top_strength, np.log(kurt), crest]
        names = ["onsets per second (log10 of 1+)", "onset spacing CV", "onset strength, median "
                 "(log2 of the median rise)", "onset strength, 90th percentile (log2)",
                 "high-band power log-kurtosis", "high-band 20 ms crest (log10 p99/median)"]
        return values, names


def statistics(mono, rate, band_hz):
    return Texture(mono, rate, band_hz).statistics()
