"""Synthetic control sounds that a measure of realism must tell from real recordings: coloured
noises and noise whose level jumps at random. Each is made in the frequency domain, so it loops
exactly, and from a seed, so it is the same on every run."""

import numpy as np


def coloured_noise(seconds, rate, tilt_db_per_octave, seed):
    """Gaussian noise whose power per octave rises by `tilt_db_per_octave` (0: pink, +3: white,
    -3: brown), from 20 Hz up."""
    n = int(round(seconds * rate))
    rng = np.random.default_rng(seed)
    spectrum = rng.normal(size=n // 2 + 1) + 1j * rng.normal(size=n // 2 + 1)
    hz = np.arange(n // 2 + 1) * rate / n
    gain = np.zeros_like(hz)
    audible = hz >= 20.0
    gain[audible] = (hz[audible] / 1000.0) ** ((tilt_db_per_octave - 3.0) / 20.0 / np.log10(2.0))
    x = np.fft.irfft(spectrum * gain, n=n)
    return x / np.std(x)


def random_levels(seconds, rate, seed, mean_hold_s=0.7, range_db=20.0):
    """Pink noise whose level jumps to a new random value (uniform over `range_db`) after holds
    of random length, with 10 ms ramps so that the jumps do not click."""
    rng = np.random.default_rng(seed)
    n = int(round(seconds * rate))
    x = coloured_noise(seconds, rate, 0.0, seed + 1)
    edges = np.cumsum(rng.exponential(mean_hold_s, int(4 * seconds / mean_hold_s) + 4))
    edges = edges[edges < seconds]
    levels_db = rng.uniform(-range_db, 0.0, len(edges) + 1)
    t = np.arange(n) / rate
    level = levels_db[np.searchsorted(edges, t)]
    ramp = max(1, int(0.01 * rate))
    level = np.convolve(np.concatenate([level[-ramp:], level]), np.ones(ramp) / ramp, "valid")[:n]
    return x * 10 ** (level / 20)


CONTROLS = {
    "pink noise": lambda s, r, seed: coloured_noise(s, r, 0.0, seed),
    "white noise": lambda s, r, seed: coloured_noise(s, r, 3.0, seed),
    "brown noise": lambda s, r, seed: coloured_noise(s, r, -3.0, seed),
    "noise at random levels": lambda s, r, seed: random_levels(s, r, seed),
}


def control_rate(band_hz):
    """The lowest common rate that holds the band."""
    for rate in (16000, 22050, 24000, 32000, 44100, 48000):
        if rate / 2 >= band_hz[1] * 1.05:
            return rate
    return 48000


# Textbook procedural sounds, the first thing one would synthesise for each family. A measure
# that takes one of these for a recording cannot judge a loop made the same way.


def _decaying_bursts(n, rate, rng, times, decay_s, amplitudes, colour=0.0):
    x = np.zeros(n)
    length = int(6 * decay_s * rate)
    env = np.exp(-np.arange(length) / (decay_s * rate))
    for t, a in zip(times, amplitudes):
        i = int(t * rate)
        burst = rng.normal(size=length) * env * a
        end = min(n, i + length)
        x[i:end] += burst[: end - i]
    return x


def _poisson(rng, rate_per_s, seconds):
    times = np.cumsum(rng.exponential(1.0 / rate_per_s, int(rate_per_s * seconds * 2) + 10))
    return times[times < seconds]


def drops_on_noise(seconds, rate, seed):
    """Rain: exponentially decaying noise bursts at Poisson times over pink noise."""
    rng = np.random.default_rng(seed)
    n = int(round(seconds * rate))
    times = _poisson(rng, 40.0, seconds)
    drops = _decaying_bursts(n, rate, rng, times, 0.004, rng.lognormal(0, 0.7, len(times)))
    return 0.5 * coloured_noise(seconds, rate, 0.0, seed + 1) + drops / max(np.std(drops), 1e-9)


def crackles_on_roar(seconds, rate, seed):
    """Fire: sparse clicks of log-normal size over brown noise."""
    rng = np.random.default_rng(seed)
    n = int(round(seconds * rate))
    times = _poisson(rng, 8.0, seconds)
    crackle = _decaying_bursts(n, rate, rng, times, 0.001, rng.lognormal(0, 1.0, len(times)))
    return coloured_noise(seconds, rate, -3.0, seed + 1) + 3 * crackle / max(np.std(crackle), 1e-9)


def swept_wind(seconds, rate, seed):
    """Wind: brown noise through a resonance that wanders slowly, its level following."""
    from scipy import signal

    rng = np.random.default_rng(seed)
    x = coloured_noise(seconds, rate, -3.0, seed + 1)
    n = len(x)
    knots = np.arange(0, seconds + 3, 1.5)
    slow = np.interp(np.arange(n) / rate, knots, rng.uniform(0, 1, len(knots)))
    out = np.zeros(n)
    block = int(0.05 * rate)
    zi = None
    for i in range(0, n, block):
        centre = 200 + 600 * slow[i]
        b, a = signal.iirpeak(centre, 4.0, fs=rate)
        if zi is None:
            zi = signal.lfilter_zi(b, a) * 0
        out[i:i + block], zi = signal.lfilter(b, a, x[i:i + block], zi=zi)
    return out * (0.3 + slow)


def swells(seconds, rate, seed):
    """The sea: pink noise swelling and falling every 5-8 s."""
    rng = np.random.default_rng(seed)
    t = np.arange(int(round(seconds * rate))) / rate
    period = rng.uniform(5, 8)
    return coloured_noise(seconds, rate, 0.0, seed + 1) * (0.2 + np.sin(np.pi * t / period) ** 4)


def chirps(seconds, rate, seed):
    """Birds: sine sweeps at random times over quiet pink noise."""
    rng = np.random.default_rng(seed)
    n = int(round(seconds * rate))
    x = 0.05 * coloured_noise(seconds, rate, 0.0, seed + 1)
    for t in _poisson(rng, 3.0, seconds):
        length = int(rng.uniform(0.05, 0.2) * rate)
        i = int(t * rate)
        tt = np.arange(min(length, n - i)) / rate
        f0, f1 = rng.uniform(2000, 5000), rng.uniform(2000, 6000)
        phase = 2 * np.pi * (f0 * tt + (f1 - f0) * tt**2 / (2 * max(tt[-1], 1e-3)))
        x[i:i + len(tt)] += np.sin(phase) * np.hanning(len(tt))
    return x


def rumbles(seconds, rate, seed):
    """Thunder: brown noise bursts decaying over seconds, a few per loop."""
    rng = np.random.default_rng(seed)
    n = int(round(seconds * rate))
    times = np.sort(rng.uniform(0, seconds - 2, 3))
    x = _decaying_bursts(n, rate, rng, times, 1.0, rng.uniform(0.5, 1.0, 3))
    brown = np.fft.irfft(np.fft.rfft(x) / np.maximum(np.arange(n // 2 + 1) * rate / n, 20) * 100, n=n)
    return brown + 0.01 * np.std(brown) * coloured_noise(seconds, rate, 0.0, seed + 1)


def pings(seconds, rate, seed):
    """Drips: decaying sines at random times and pitches."""
    rng = np.random.default_rng(seed)
    n = int(round(seconds * rate))
    x = 0.01 * coloured_noise(seconds, rate, 0.0, seed + 1)
    for t in _poisson(rng, 1.5, seconds):
        i = int(t * rate)
        tt = np.arange(min(int(0.3 * rate), n - i)) / rate
        x[i:i + len(tt)] += np.sin(2 * np.pi * rng.uniform(800, 3000) * tt) * np.exp(-tt / 0.04)
    return x


def modulated(hz):
    return lambda s, r, seed: coloured_noise(s, r, 0.0, seed) * (
        1 + 0.8 * np.sin(2 * np.pi * hz * np.arange(int(round(s * r))) / r))


PROCEDURAL = {
    "noise swelling at 0.5 Hz": modulated(0.5),
    "noise swelling at 4 Hz": modulated(4.0),
    "drops on noise": drops_on_noise,
    "crackles on a roar": crackles_on_roar,
    "swept wind": swept_wind,
    "swells": swells,
    "chirps": chirps,
    "rumbles": rumbles,
    "pings": pings,
}


def through_codec(x, rate, quality=0.1):
    """The sound after a lossy codec (Vorbis at a low quality) and back."""
    import io

    import soundfile

    buffer = io.BytesIO()
    peak = max(np.max(np.abs(x)), 1e-9)
    soundfile.write(buffer, 0.5 * x / peak, int(rate), format="OGG", subtype="VORBIS")
    buffer.seek(0)
    y, _ = soundfile.read(buffer, dtype="float64")
    return y[: len(x)]
