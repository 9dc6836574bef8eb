"""How a long render of one sound repeats itself.

A moment of the render is a 2 s window of its compressed subband-envelope spectrogram (40
ERB-spaced bands, 50 ms frames, each band standardised over the whole render), and two
moments are as similar as the correlation of their windows. Unlike the loop statistics, the
render does not wrap: a moment is compared only with the moments after it.

Material played again is found wherever it lands: the windows a moment is compared with start
at every 5 ms, not only on the 50 ms frame grid, so a stretch heard again a fraction of a
frame off still matches itself (off by half a frame, noise would correlate only about 0.5).
"""

from dataclasses import dataclass

import numpy as np
from numpy.lib.stride_tricks import as_strided

from measures import ENVELOPE_RATE, MIN_LAG_S, SIMILARITY_WINDOW_S, SPECTROGRAM_FRAME_S

BANDS = 40
HORIZON_S = 120.0
COMES_BACK = 0.9  # the similarity at which a moment counts as heard again
PHASES = 10  # lags in steps of a tenth of a frame
CHUNK = 384  # moments compared at once: bounds the memory, not the result


@dataclass
class Repetition:
    lags_s: np.ndarray  # every lag tried, ascending
    mean_by_lag: np.ndarray  # the mean similarity of a moment and the one that far after it
    best_later: np.ndarray  # for each moment with a whole horizon after it, its best match there
    horizon_s: float

    @property
    def periodicity(self):
        """The best mean similarity at one lag: the whole render coming back on a clock."""
        return float(self.mean_by_lag.max())

    @property
    def period_s(self):
        """The lag of the periodicity; of lags that come within 2 % of it (the multiples of
        an exact loop's length), the shortest."""
        return float(self.lags_s[np.argmax(self.mean_by_lag >= 0.98 * self.periodicity)])

    @property
    def recurrence(self):
        """The share of moments heard again, similarity >= 0.9, from 2 s to the horizon later."""
        return float(np.mean(self.best_later >= COMES_BACK)) if self.best_later.size else float("nan")


def repetition(loop, horizon_s=HORIZON_S):
    """The repetition of a render (a measures.Loop of it) at lags from 2 s to `horizon_s`."""
    frames = phase_frames(loop.envelopes_of(BANDS))
    width = round(SIMILARITY_WINDOW_S / SPECTROGRAM_FRAME_S)
    min_lag = round(MIN_LAG_S / SPECTROGRAM_FRAME_S)
    max_lag = round(horizon_s / SPECTROGRAM_FRAME_S)
    moments = frames[0].shape[1] - width + 1
    if moments <= min_lag:
        raise ValueError(f"{loop.seconds:.1f} s is too short to compare moments {MIN_LAG_S:g} s apart")
    max_lag = min(max_lag, moments - 1)
    lag_frames = np.arange(min_lag, max_lag + 1)
    reach = max_lag + CHUNK
    query = Windows(frames[0], width, reach)
    sums = np.zeros((PHASES, len(lag_frames)))
    best = np.full(moments, -np.inf, dtype=np.float32)
    for phase, target_frames in enumerate(frames):
        target = Windows(target_frames, width, reach)
        for start in range(0, moments, CHUNK):
            corr = chunk_correlations(query, target, start, min(CHUNK, moments - start), lag_frames)
            sums[phase] += corr.sum(axis=0, dtype=np.float64)
            rows = slice(start, start + corr.shape[0])
            best[rows] = np.maximum(best[rows], corr.max(axis=1))
    # How many moments have a window each lag later.
    counts = np.maximum(moments - lag_frames, 1)
    phase_s = np.arange(PHASES) * SPECTROGRAM_FRAME_S / PHASES
    lags_s = (lag_frames[None, :] * SPECTROGRAM_FRAME_S + phase_s[:, None]).ravel()
    mean = (sums / counts[None, :]).ravel()
    order = np.argsort(lags_s, kind="stable")
    # A moment whose every later window within the horizon lies inside the render.
    judged = max(0, moments - (max_lag + 1))
    horizon = max_lag * SPECTROGRAM_FRAME_S
    return Repetition(lags_s[order], mean[order], best[:judged], horizon)


def phase_frames(envelopes):
    """The envelope spectrogram in 50 ms frames, once for each start within a frame, each band
    standardised; float32 rows of bands."""
    per_frame = round(SPECTROGRAM_FRAME_S * ENVELOPE_RATE)
    frames = []
    for phase in range(PHASES):
        offset = phase * per_frame // PHASES
        env = envelopes[:, offset:]
        count = env.shape[1] // per_frame
        spec = env[:, : count * per_frame].reshape(env.shape[0], count, per_frame).mean(axis=2)
        spec -= spec.mean(axis=1, keepdims=True)
        spec /= np.maximum(spec.std(axis=1, keepdims=True), 1e-12)
        frames.append(spec.astype(np.float32))
    # Every phase the same length, so that a lag means the same windows in each.
    count = min(f.shape[1] for f in frames)
    return [f[:, :count] for f in frames]


class Windows:
    """The 2 s windows of a spectrogram, as what a correlation made of frame-by-frame dot
    products needs of each: corr = dots * scale_i * scale_j - offset_i * offset_j, with the
    window's mean and spread folded into its scale and offset. Past the last window both are
    zero, so that a window that would run past the end correlates 0 with everything."""

    def __init__(self, frames, width, reach):
        self.frames = frames
        self.width = width
        self.count = frames.shape[1] - width + 1
        size = frames.shape[0] * width
        per_frame = frames.astype(np.float64)
        sums = sliding_sum(per_frame.sum(axis=0), width)
        squares = sliding_sum((per_frame**2).sum(axis=0), width)
        spread = squares - sums**2 / size
        # A window without any spread (silence) correlates 0 with everything.
        scale = np.where(spread > 1e-9, 1.0 / np.sqrt(np.maximum(spread, 1e-30)), 0.0)
        self.scale = np.zeros(self.count + reach, dtype=np.float32)
        self.offset = np.zeros(self.count + reach, dtype=np.float32)
        self.scale[: self.count] = scale
        self.offset[: self.count] = sums * scale / np.sqrt(size)


def sliding_sum(x, width):
    """Sums of `width` consecutive rows."""
    total = np.concatenate((np.zeros((1,) + x.shape[1:], dtype=x.dtype), np.cumsum(x, axis=0)))
    return total[width:] - total[:-width]


def skewed(x, start, rows, columns):
    """The view whose row r is x[start + r : start + r + columns]."""
    step = x.strides[-1]
    return as_strided(x[start:], shape=(rows, columns), strides=(step, step), writeable=False)


def chunk_correlations(query, target, start, rows, lag_frames):
    """Correlation of the query's windows start..start+rows with the target's windows each lag
    later: rows x lags, 0 where the later window would run past the end."""
    width = query.width
    lo, lags = lag_frames[0], len(lag_frames)
    span = rows + width - 1
    a = query.frames[:, start:start + span]
    b = padded(target.frames, start + lo, span + lags - 1)
    gram = np.ascontiguousarray(a.T @ b)
    # Frame t of the query against frame t + lag of the target, for every lag.
    s0, s1 = gram.strides
    dots = as_strided(gram, shape=(span, lags), strides=(s0 + s1, s1), writeable=False)
    total = np.empty((span + 1, lags), dtype=np.float32)
    total[0] = 0.0
    np.cumsum(dots, axis=0, out=total[1:])
    corr = total[width:width + rows]
    corr -= total[:rows]
    corr *= query.scale[start:start + rows, None]
    corr *= skewed(target.scale, start + lo, rows, lags)
    corr -= query.offset[start:start + rows, None] * skewed(target.offset, start + lo, rows, lags)
    return corr


def padded(frames, start, length):
    """Columns start..start+length of the frames, zero past the end."""
    out = np.zeros((frames.shape[0], length), dtype=frames.dtype)
    got = frames[:, start:start + length]
    out[:, : got.shape[1]] = got
    return out
