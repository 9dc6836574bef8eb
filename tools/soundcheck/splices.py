"""Whether a render of a sound was joined audibly anywhere: a step in level or colour between
neighbouring moments, or a click, beyond what the sound's own file holds.

Every measure is taken of the render and of the file the same way, the file as the endless
loop it is (its own seam counts as one of its moments), and the render is judged against the
file: its largest step against the file's largest, and its sharpest click against the file's
sharpest. Its largest step against the file's 99.9th percentile is a figure only: a loop of
half a minute holds too few steps that large to tell how often a render may reach them.
"""

from dataclasses import dataclass

import numpy as np
from numpy.lib.stride_tricks import as_strided
from scipy import linalg, ndimage, signal
from scipy.fft import irfft, rfft

from measures import db, erb_number, erb_to_hz

STEP_FRAME_S = 0.05  # Hann frames; a step compares two that touch without overlapping
STEP_HOP_S = 0.025
STEP_BANDS = 24
STEP_RANGE_HZ = (20.0, 16000.0)
BAND_FLOOR_DB = 60.0  # a band further below its frame's level counts as this far
STEP_CHUNK = 2000  # frames transformed at once: bounds the memory, not the result
OWN_PHASES = 4  # the file's frames are taken at this many starts within a hop
RARE = 99.9  # a percentile of the file's steps to show the render's largest against

PREDICTOR_ORDER = 32
# A click is heard across the spectrum, so this band is enough to catch one; it stays below
# what a lossy file holds (its encoder cuts near 16 kHz) by the most an event is sped up
# (10 %), or a chirp's top harmonic played faster rises out of the file's top and into the
# band that whitening by the file's own spectrum lifts by tens of dB.
CLICK_TOP_HZ = 14000.0
CLICK_BLOCK_S = 0.001
# A voice plays an event up to a tenth faster.
FASTEST_PACE = 1.1
CLICK_CONTEXT_S = 0.05

# What the render may reach before it counts as joined audibly.
STEP_MARGIN = 1.1  # its largest step, as a multiple of the file's largest
CLICK_MARGIN_DB = 3.0  # its sharpest click over the file's sharpest


@dataclass
class Steps:
    level_db: np.ndarray  # change of the frame level, dB
    colour_db: np.ndarray  # rms change of the band levels once the level change is taken out


@dataclass
class SpliceJudgement:
    level_step: float  # the render's largest level step re the file's largest
    colour_step: float  # the same for the colour
    level_over_rare: float  # the render's largest level step re the file's 99.9th percentile
    colour_over_rare: float
    sample_step_db: float  # largest sample-to-sample step re the file's largest
    click_db: float  # sharpest unannounced burst re the file's sharpest
    click_at_s: float  # where the render's sharpest click re the file's is
    where_s: float  # where the render's largest step re the file's is

    @property
    def step(self):
        return max(self.level_step, self.colour_step)

    @property
    def click(self):
        return max(self.sample_step_db, self.click_db)

    @property
    def found(self):
        return self.step > STEP_MARGIN or self.click > CLICK_MARGIN_DB


def judge_splices(render, own, skip_s=1.0):
    """The render (a measures.Loop, played once from its start) against `own`, one pass of
    the file's loop as the program plays it (a measures.Loop at the render's rate: samples
    compare only at one rate, and a resampler has a say in how sharp a click is). The first
    `skip_s` of the render, where the voice fades in, is left out."""
    if render.rate != own.rate:
        raise ValueError(f"the render is at {render.rate:g} Hz, the file's loop at {own.rate:g} Hz")
    start = int(round(skip_s * render.rate))
    left, right = render.left[start:], render.right[start:]
    steps = frame_steps(left, right, render.rate, wrap=False)
    own_steps = [frame_steps(*shifted(own, phase), own.rate, wrap=True) for phase in range(OWN_PHASES)]
    own_level = np.concatenate([s.level_db for s in own_steps])
    own_colour = np.concatenate([s.colour_db for s in own_steps])
    rare_level, rare_colour = np.percentile(own_level, RARE), np.percentile(own_colour, RARE)
    relative = np.maximum(steps.level_db / own_level.max(), steps.colour_db / own_colour.max())
    clicks = click_measures(left, right, own)
    return SpliceJudgement(
        level_step=float(steps.level_db.max() / own_level.max()),
        colour_step=float(steps.colour_db.max() / own_colour.max()),
        level_over_rare=float(steps.level_db.max() / rare_level),
        colour_over_rare=float(steps.colour_db.max() / rare_colour),
        sample_step_db=clicks[0],
        click_db=clicks[1],
        click_at_s=skip_s + clicks[2],
        # Step k compares the frame starting at hop k with the one starting where it ends.
        where_s=float(skip_s + np.argmax(relative) * STEP_HOP_S + STEP_FRAME_S),
    )


def shifted(loop, phase):
    """The loop's channels started `phase` quarters of a hop later, wrapping."""
    offset = int(round(phase * STEP_HOP_S * loop.rate / OWN_PHASES))
    return np.roll(loop.left, -offset), np.roll(loop.right, -offset)


def frame_steps(left, right, rate, wrap):
    """Level and colour of every 50 ms Hann frame, every 25 ms, and their change from each
    frame to the one that starts where it ends."""
    size, hop = int(round(STEP_FRAME_S * rate)), int(round(STEP_HOP_S * rate))
    power = 0.5 * (band_powers(left, rate, size, hop, wrap) + band_powers(right, rate, size, hop, wrap))
    level = db(power.sum(axis=1))
    shape = np.maximum(db(power) - level[:, None], -BAND_FLOOR_DB)
    gap = size // hop
    if wrap:
        level_after, shape_after = np.roll(level, -gap), np.roll(shape, -gap, axis=0)
    else:
        level_after, shape_after = level[gap:], shape[gap:]
        level, shape = level[:-gap], shape[:-gap]
    return Steps(np.abs(level_after - level), np.sqrt(((shape_after - shape) ** 2).mean(axis=1)))


def band_powers(x, rate, size, hop, wrap):
    """Power in each of the step bands of every frame: frames x bands."""
    if wrap:
        count = len(x) // hop
        x = np.concatenate((x, x[:size]))
    else:
        count = (len(x) - size) // hop + 1
    frames = as_strided(x, shape=(count, size), strides=(x.strides[0] * hop, x.strides[0]),
                        writeable=False)
    hz = np.arange(size // 2 + 1) * rate / size
    top = min(STEP_RANGE_HZ[1], 0.45 * rate)
    edges = erb_to_hz(np.linspace(erb_number(STEP_RANGE_HZ[0]), erb_number(top), STEP_BANDS + 1))
    which = np.digitize(hz, edges) - 1
    window = np.hanning(size)
    out = np.empty((count, STEP_BANDS))
    for start in range(0, count, STEP_CHUNK):
        power = np.abs(rfft(frames[start:start + STEP_CHUNK] * window, axis=1)) ** 2
        for band in range(STEP_BANDS):
            out[start:start + STEP_CHUNK, band] = power[:, which == band].sum(axis=1)
    return np.maximum(out, 1e-30)


# Clicks ---------------------------------------------------------------------------------


def click_measures(left, right, own):
    """The render's largest sample-to-sample step and its sharpest unannounced burst, each in
    dB over the file's own, and where in the render (s) the one further over it is. Both are
    taken below CLICK_TOP_HZ: a click is heard there, and above it a lossy file holds nothing,
    so that the least inaudible content there (an event played a little faster lifts the
    file's top into it) would stand out of the whitened file by tens of dB."""
    rate = own.rate
    own_left, own_right = audible(own.left, rate, True), audible(own.right, rate, True)
    left, right = audible(left, rate, False), audible(right, rate, False)
    # The file's own events as sharp as they can be heard: played the most a voice speeds them
    # up, their onsets come that much quicker; no sharper is a click.
    fast_left, fast_right = (faster(x) for x in (own_left, own_right))
    own_step = max(largest_step(x, True)[0] for x in (own_left, own_right, fast_left, fast_right))
    step, step_at = max(largest_step(left, False), largest_step(right, False))
    # Each whitened by its own long-term spectrum: a render that plays events a little faster
    # or slower holds them at pitches the file's spectrum does not announce, although nothing
    # in them is sharper.
    own_predictor = whitener(0.5 * (own_left + own_right))
    predictor = whitener(0.5 * (left + right))
    fast_predictor = whitener(0.5 * (fast_left + fast_right))
    own_burst = max(sharpest_burst(own_left, own_predictor, rate, True)[0],
                    sharpest_burst(own_right, own_predictor, rate, True)[0],
                    sharpest_burst(fast_left, fast_predictor, rate, True)[0],
                    sharpest_burst(fast_right, fast_predictor, rate, True)[0])
    burst, burst_at = max(sharpest_burst(left, predictor, rate, False),
                          sharpest_burst(right, predictor, rate, False))
    step_db, burst_db = float(db(step**2) - db(own_step**2)), float(burst - own_burst)
    return step_db, burst_db, (step_at if step_db >= burst_db else burst_at) / rate


def faster(loop):
    """The loop played FASTEST_PACE quicker, as a loop: resampled in the frequency domain, so
    that its end still joins its start."""
    return signal.resample(loop, int(round(len(loop) / FASTEST_PACE)))


def audible(x, rate, wrap):
    """The signal below CLICK_TOP_HZ, zero-phase; a loop filtered as a loop."""
    if CLICK_TOP_HZ >= 0.45 * rate:
        return x
    sos = signal.butter(8, CLICK_TOP_HZ, "lowpass", fs=rate, output="sos")
    if not wrap:
        return signal.sosfiltfilt(sos, x)
    pad = min(len(x), int(rate * 0.1))
    return signal.sosfiltfilt(sos, np.concatenate((x[-pad:], x, x[:pad])))[pad:-pad]


def largest_step(x, wrap):
    """The largest change from one sample to the next, and the sample it comes into."""
    steps = np.abs(np.diff(np.concatenate((x, x[:1])) if wrap else x))
    at = int(np.argmax(steps))
    return float(steps[at]), at + 1


def whitener(x):
    """A linear predictor of the file from its own long-term spectrum (its autocorrelation,
    wrapping): filtering by it leaves what each sample's past did not announce."""
    spectrum = np.abs(rfft(x)) ** 2
    auto = irfft(spectrum, n=len(x))[: PREDICTOR_ORDER + 1]
    # As if a faint white noise were added: an empty band (a lossy coder's cut-off) would
    # otherwise ask for a predictor of enormous gain.
    auto[0] *= 1.0 + 1e-9
    coefficients = linalg.solve_toeplitz(auto[:-1], auto[1:])
    return np.concatenate(([1.0], -coefficients))


def sharpest_burst(x, predictor, rate, wrap):
    """The loudest 1 ms of the prediction residual over the residual's usual level in the 50 ms
    around it, dB, and the sample it starts at."""
    if wrap:
        pad = len(predictor)
        residual = signal.lfilter(predictor, [1.0], np.concatenate((x[-pad:], x)))[pad:]
    else:
        residual = signal.lfilter(predictor, [1.0], x)[len(predictor):]
    block = int(round(CLICK_BLOCK_S * rate))
    count = len(residual) // block
    energy = (residual[: count * block].reshape(count, block) ** 2).mean(axis=1)
    context = int(round(CLICK_CONTEXT_S / CLICK_BLOCK_S)) | 1
    # The median, so that a burst does not raise its own yardstick.
    around = ndimage.median_filter(energy, context, mode="wrap" if wrap else "nearest")
    over = db(energy) - db(around)
    at = int(np.argmax(over))
    return float(over[at]), at * block + (0 if wrap else len(predictor))
