"""Texture statistics of one stereo loop.

Every statistic treats the file as one period of an endless loop: spectra are taken over the
whole period, frames and lags wrap around the end, so the seam is measured like any other moment.
The subband statistics follow McDermott & Simoncelli (2011): envelopes of ERB-spaced bands,
sampled at 400 Hz, and their moments, modulation power and similarity over time.
"""

from dataclasses import dataclass
from functools import cached_property

import numpy as np
from scipy import ndimage, signal
from scipy.fft import irfft, next_fast_len, rfft

ENVELOPE_RATE = 400.0
SUBBANDS = 30
SUBBAND_RANGE_HZ = (50.0, 16000.0)
COMPRESSION = 0.3  # the ear's compression of band envelopes
SPECTROGRAM_FRAME_S = 0.05
SIMILARITY_WINDOW_S = 2.0
MIN_LAG_S = 2.0
MODULATION_EDGES_HZ = (0.5, 1, 2, 4, 8, 16, 32, 64)


def erb_number(hz):
    return 21.4 * np.log10(1.0 + 0.00437 * np.asarray(hz, dtype=float))


def erb_to_hz(erb):
    return (10.0 ** (np.asarray(erb, dtype=float) / 21.4) - 1.0) / 0.00437


def db(power, floor=1e-20):
    return 10.0 * np.log10(np.maximum(power, floor))


def third_octave_centres():
    return 1000.0 * 2.0 ** (np.arange(-16, 14) / 3.0)  # 25 Hz .. 20 kHz


@dataclass(frozen=True)
class EventDetector:
    """Finds events that stand out of their surroundings in one frequency band: a level peak
    `threshold_db` above the running median of `background_s` around it, at least `min_gap_s`
    from a bigger peak."""

    band_hz: tuple = (1000.0, 10000.0)
    frame_s: float = 0.005
    threshold_db: float = 10.0
    background_s: float = 2.0
    min_gap_s: float = 0.02


@dataclass
class Events:
    times: np.ndarray
    levels_db: np.ndarray  # peak level above the background
    loop_s: float
    balances_db: np.ndarray  # left over right around each peak

    @property
    def gaps(self):
        if len(self.times) == 0:
            return np.array([])
        t = np.sort(self.times)
        return np.diff(np.append(t, t[0] + self.loop_s))

    @property
    def count(self):
        return len(self.times)

    @property
    def spacing_cv(self):
        g = self.gaps
        return float(np.std(g) / np.mean(g)) if len(g) > 1 else float("nan")

    @property
    def short_gap_s(self):
        """The 10th-percentile gap: how close the closest events come."""
        g = self.gaps
        return float(np.percentile(g, 10)) if len(g) > 1 else float("nan")

    @property
    def level_spread_db(self):
        return float(np.std(self.levels_db)) if len(self.levels_db) > 1 else float("nan")

    @property
    def balance_spread_db(self):
        """How far apart in the stereo field the events are: sd of their left/right balance."""
        return float(np.std(self.balances_db)) if len(self.balances_db) > 1 else float("nan")


class Loop:
    """A decoded stereo loop and the statistics derived from it, each computed once."""

    def __init__(self, left, right, rate, name="", dtype=np.float64):
        """`dtype` float32 halves the memory of a long render and of its spectra, for figures
        that agree with float64's to a few parts in a million."""
        self.name = name
        self.rate = float(rate)
        self.left = np.asarray(left, dtype=dtype)
        self.right = np.asarray(right, dtype=dtype)
        self.mono = 0.5 * (self.left + self.right)
        self.frames = len(self.mono)
        self.seconds = self.frames / self.rate

    @classmethod
    def read(cls, path):
        import soundfile

        data, rate = soundfile.read(str(path), dtype="float64", always_2d=True)
        if data.shape[1] == 1:
            data = np.repeat(data, 2, axis=1)
        return cls(data[:, 0], data[:, 1], rate, name=path.stem)

    # Spectra ------------------------------------------------------------------------------

    @cached_property
    def _mono_spectrum(self):
        return rfft(self.mono)

    @cached_property
    def _spectra(self):
        return rfft(self.left), rfft(self.right), self._mono_spectrum

    @cached_property
    def bin_hz(self):
        return np.arange(self.frames // 2 + 1) * self.rate / self.frames

    @cached_property
    def _bin_erb(self):
        return erb_number(self.bin_hz)

    @cached_property
    def power(self):
        """Power per frequency bin of the mid signal over the whole loop."""
        return np.abs(self._mono_spectrum) ** 2

    def band_power(self, lo, hi):
        sel = (self.bin_hz >= lo) & (self.bin_hz < hi)
        return float(self.power[sel].sum())

    @cached_property
    def total_power(self):
        return self.band_power(20.0, self.rate)

    def band_db(self, lo, hi):
        """Share of the loop's energy between lo and hi, in dB of the whole."""
        return float(db(self.band_power(lo, hi) / self.total_power))

    @cached_property
    def third_octaves(self):
        """Centres and level (dB of the whole) of each 1/3-octave band."""
        centres = third_octave_centres()
        centres = centres[centres * 2 ** (1 / 6) < self.rate / 2]
        levels = np.array([self.band_db(c * 2 ** (-1 / 6), c * 2 ** (1 / 6)) for c in centres])
        return centres, levels

    @cached_property
    def peak_hz(self):
        """Centre of the loudest 1/3-octave band: where the spectrum peaks."""
        centres, levels = self.third_octaves
        return float(centres[np.argmax(levels)])

    @cached_property
    def slope_db_per_octave(self):
        """Tilt of the 1/3-octave band levels from 100 Hz to 10 kHz: 0 for pink noise, +3 for
        white."""
        centres, levels = self.third_octaves
        sel = (centres >= 100) & (centres <= 10000)
        return float(np.polyfit(np.log2(centres[sel]), levels[sel], 1)[0])

    # Frames ------------------------------------------------------------------------------

    def _frames(self, x, frame_s):
        n = max(1, int(round(frame_s * self.rate)))
        count = self.frames // n
        return x[: count * n].reshape(count, n)

    def levels_db(self, frame_s):
        """Level of each frame, both channels together."""
        power = 0.5 * (self._frames(self.left, frame_s) ** 2 + self._frames(self.right, frame_s) ** 2)
        return db(power.mean(axis=1))

    @cached_property
    def short_levels_db(self):
        return self.levels_db(0.1)

    @cached_property
    def quiet_db(self):
        """How far the 10th-percentile 100 ms level sits below the median (negative)."""
        return float(np.percentile(self.short_levels_db, 10) - np.median(self.short_levels_db))

    @cached_property
    def peak_over_lull_db(self):
        """How far the loudest moments (98th percentile of the 100 ms level) stand over the
        quiet ones (10th percentile): a crash over the lull between waves."""
        return float(np.percentile(self.short_levels_db, 98) - np.percentile(self.short_levels_db, 10))

    @cached_property
    def loudness_spread_db(self):
        """Range of the 100 ms level between its 10th and 90th percentiles."""
        return float(np.percentile(self.short_levels_db, 90) - np.percentile(self.short_levels_db, 10))

    @cached_property
    def level_repeat(self):
        """Highest circular autocorrelation of the 100 ms level curve at lags of 2 to 10 s: how
        strongly the loudness comes back after a fixed time, as waves on a clock do."""
        curve = self.short_levels_db - self.short_levels_db.mean()
        spectrum = np.abs(rfft(curve)) ** 2
        auto = irfft(spectrum, n=len(curve))
        auto /= auto[0]
        lags = np.arange(int(round(2.0 / 0.1)), min(int(round(10.0 / 0.1)), len(curve) // 2) + 1)
        return float(auto[lags].max())

    @cached_property
    def centroid_octaves(self):
        """Spectral centroid of each 0.5 s frame, in octaves above 1 kHz."""
        frames = self._frames(self.mono, 0.5) * np.hanning(int(round(0.5 * self.rate)))
        power = np.abs(rfft(frames, axis=1)) ** 2
        hz = np.arange(power.shape[1]) * self.rate / frames.shape[1]
        sel = hz >= 20.0
        centroid = (power[:, sel] * hz[sel]).sum(axis=1) / np.maximum(power[:, sel].sum(axis=1), 1e-30)
        return np.log2(np.maximum(centroid, 1.0) / 1000.0)

    @cached_property
    def centroid_spread(self):
        """Standard deviation of the 0.5 s centroid, in octaves: how far the brightness wanders."""
        return float(np.std(self.centroid_octaves))

    # Stereo ------------------------------------------------------------------------------

    def icc(self, lo=20.0, hi=None):
        """Correlation of left and right at zero lag within a band."""
        xl, xr, _ = self._spectra
        sel = (self.bin_hz >= lo) & (self.bin_hz < (hi or self.rate))
        cross = np.real(xl[sel] * np.conj(xr[sel])).sum()
        norm = np.sqrt((np.abs(xl[sel]) ** 2).sum() * (np.abs(xr[sel]) ** 2).sum())
        return float(cross / norm) if norm > 0 else float("nan")

    # Subband envelopes -------------------------------------------------------------------

    def centres_of(self, bands):
        """Centres of `bands` subbands evenly spaced on the ERB scale."""
        lo, hi = erb_number(SUBBAND_RANGE_HZ[0]), erb_number(min(SUBBAND_RANGE_HZ[1], 0.45 * self.rate))
        return erb_to_hz(np.linspace(lo, hi, bands))

    @cached_property
    def subband_centres(self):
        return self.centres_of(SUBBANDS)

    @cached_property
    def envelopes(self):
        return self.envelopes_of(SUBBANDS)

    def envelopes_of(self, bands):
        """Compressed Hilbert envelope of each of `bands` subbands at 400 Hz, one row per band.
        Bands are half-cosines on the ERB scale reaching the neighbouring centres, as a cochlear
        filter bank; the envelope is compressed before it is smoothed, as in the ear."""
        cache = self.__dict__.setdefault("_envelopes", {})
        if bands not in cache:
            cache[bands] = self._compressed_envelopes(self.centres_of(bands))
        return cache[bands]

    def _compressed_envelopes(self, centres):
        spectrum = self._mono_spectrum
        erbs = erb_number(centres)
        step = erbs[1] - erbs[0]
        bin_erb = self._bin_erb
        out_len = int(round(self.seconds * ENVELOPE_RATE))
        rows = []
        for centre in erbs:
            # The ERB number rises with the bin, so a band's bins are one run of them.
            sel = np.arange(np.searchsorted(bin_erb, centre - step, side="right"),
                            np.searchsorted(bin_erb, centre + step, side="left"))
            weights = np.cos(0.5 * np.pi * (bin_erb[sel] - centre) / step)
            length = next_fast_len(max(2 * len(sel), out_len))
            baseband = np.zeros(length, dtype=complex)
            baseband[: len(sel)] = spectrum[sel] * weights
            analytic = np.fft.ifft(baseband) * (2.0 * length / self.frames)
            rows.append(signal.resample(np.abs(analytic) ** COMPRESSION, out_len))
        return np.maximum(np.array(rows), 0.0)

    def _bands_within(self, lo, hi):
        return (self.subband_centres >= lo) & (self.subband_centres <= hi)

    @cached_property
    def envelope_kurtosis(self):
        env = self.envelopes
        centred = env - env.mean(axis=1, keepdims=True)
        return (centred**4).mean(axis=1) / np.maximum((centred**2).mean(axis=1) ** 2, 1e-30)

    def kurtosis(self, lo=0.0, hi=1e9, mean=False):
        """Kurtosis of the compressed envelopes of the subbands centred between lo and hi, the
        largest or their mean: about 3 for steady noise, higher as clicks and sparse events
        stand out of the texture."""
        values = self.envelope_kurtosis[self._bands_within(lo, hi)]
        return float(values.mean() if mean else values.max())

    @cached_property
    def modulation_power(self):
        """Power of each subband's compressed envelope in octave modulation bands from 0.5 to
        64 Hz, relative to the envelope's squared mean; rows are subbands."""
        env = self.envelopes
        spectrum = np.abs(rfft(env, axis=1)) ** 2
        hz = np.arange(spectrum.shape[1]) * ENVELOPE_RATE / env.shape[1]
        mean_sq = env.mean(axis=1) ** 2
        n = env.shape[1]
        cols = []
        for lo, hi in zip(MODULATION_EDGES_HZ[:-1], MODULATION_EDGES_HZ[1:]):
            sel = (hz >= lo) & (hz < hi)
            cols.append(2.0 * spectrum[:, sel].sum(axis=1) / n**2 / np.maximum(mean_sq, 1e-30))
        return np.array(cols).T

    def modulation(self, lo_hz, hi_hz, band_lo=0.0, band_hi=1e9):
        """Modulation power between lo_hz and hi_hz (whole octaves), averaged over the subbands
        centred between band_lo and band_hi."""
        edges = np.array(MODULATION_EDGES_HZ)
        cols = (edges[:-1] >= lo_hz - 1e-9) & (edges[1:] <= hi_hz + 1e-9)
        rows = self._bands_within(band_lo, band_hi)
        return float(self.modulation_power[np.ix_(rows, cols)].sum(axis=1).mean())

    # Similarity over time ----------------------------------------------------------------

    @cached_property
    def envelope_spectrogram(self):
        """Compressed subband envelopes in 50 ms frames, each band standardised, so that only
        how the texture changes over time is left."""
        per_frame = int(round(SPECTROGRAM_FRAME_S * ENVELOPE_RATE))
        env = self.envelopes
        count = env.shape[1] // per_frame
        frames = env[:, : count * per_frame].reshape(env.shape[0], count, per_frame).mean(axis=2)
        frames -= frames.mean(axis=1, keepdims=True)
        frames /= np.maximum(frames.std(axis=1, keepdims=True), 1e-12)
        return frames

    @cached_property
    def window_correlations(self):
        """Correlation of every 2 s window of the envelope spectrogram with every other, as
        a matrix indexed by the two start frames (the loop wraps)."""
        spec = self.envelope_spectrogram
        count = spec.shape[1]
        width = int(round(SIMILARITY_WINDOW_S / SPECTROGRAM_FRAME_S))
        idx = (np.arange(count)[:, None] + np.arange(width)[None, :]) % count
        windows = spec[:, idx].transpose(1, 0, 2).reshape(count, -1).astype(np.float32)
        windows -= windows.mean(axis=1, keepdims=True)
        windows /= np.maximum(np.linalg.norm(windows, axis=1, keepdims=True), 1e-12)
        return windows @ windows.T

    def _by_lag(self):
        corr = self.window_correlations
        count = corr.shape[0]
        min_lag = int(round(MIN_LAG_S / SPECTROGRAM_FRAME_S))
        lags = np.arange(min_lag, count - min_lag + 1)
        rows = np.arange(count)
        return lags, corr[rows[:, None], (rows[:, None] + lags[None, :]) % count]

    @cached_property
    def self_similarity(self):
        """Highest correlation between two 2 s windows at least 2 s apart: a passage that
        comes back."""
        _, by_lag = self._by_lag()
        return float(by_lag.max()) if by_lag.size else float("nan")

    @cached_property
    def periodicity(self):
        """Highest average correlation at one lag: the whole texture repeating on a clock."""
        _, by_lag = self._by_lag()
        return float(by_lag.mean(axis=0).max()) if by_lag.size else float("nan")

    # Events ------------------------------------------------------------------------------

    def events(self, detector):
        cache = self.__dict__.setdefault("_events", {})
        if detector not in cache:
            cache[detector] = self._find_events(detector)
        return cache[detector]

    def _band_frames_db(self, spectrum, detector):
        lo, hi = detector.band_hz
        spectrum = spectrum.copy()
        spectrum[(self.bin_hz < lo) | (self.bin_hz >= hi)] = 0.0
        band = irfft(spectrum, n=self.frames)
        return db((self._frames(band, detector.frame_s) ** 2).mean(axis=1))

    def _find_events(self, detector):
        xl, xr, mono = self._spectra
        level = self._band_frames_db(mono, detector)
        per_s = 1.0 / detector.frame_s
        background = ndimage.median_filter(
            level, size=max(3, int(round(detector.background_s * per_s)) | 1), mode="wrap")
        local_max = ndimage.maximum_filter(
            level, size=max(3, int(round(detector.min_gap_s * per_s)) * 2 + 1), mode="wrap")
        above = level - background
        found = np.nonzero((level >= local_max) & (above >= detector.threshold_db))[0]
        # The balance over a few frames around the peak, so one frame's noise does not decide it.
        around = np.ones(5) / 5
        left = ndimage.convolve1d(10.0 ** (self._band_frames_db(xl, detector) / 10), around, mode="wrap")
        right = ndimage.convolve1d(10.0 ** (self._band_frames_db(xr, detector) / 10), around, mode="wrap")
        balances = db(left[found]) - db(right[found])
        return Events(found * detector.frame_s, above[found], self.seconds, balances)

    # Syllables ---------------------------------------------------------------------------

    def tonal_purity(self, lo=1500.0, hi=10000.0):
        """In the loudest 10 % of 20 ms frames between lo and hi, the median share of that
        band's energy within 200 Hz of its strongest frequency: near 1 for a bare sine sweep,
        lower for harmonics, noisy or modulated syllables and a background."""
        frames = self._frames(self.mono, 0.02) * np.hanning(int(round(0.02 * self.rate)))
        power = np.abs(rfft(frames, axis=1)) ** 2
        hz = np.arange(power.shape[1]) * self.rate / frames.shape[1]
        power = power[:, (hz >= lo) & (hz < hi)]
        hz = hz[(hz >= lo) & (hz < hi)]
        energy = power.sum(axis=1)
        loud = energy >= np.percentile(energy, 90)
        peak_hz = hz[power[loud].argmax(axis=1)]
        near = np.abs(hz[None, :] - peak_hz[:, None]) <= 200.0
        return float(np.median((power[loud] * near).sum(axis=1) / energy[loud]))
