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
