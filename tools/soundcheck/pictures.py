"""One picture per loop: spectrogram, level and brightness over time, long-term spectrum, and how
well the texture matches itself at each lag."""

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from scipy import signal  # noqa: E402

from measures import MIN_LAG_S, SPECTROGRAM_FRAME_S, db  # noqa: E402


def draw(loop, path):
    fig = plt.figure(figsize=(14, 9), dpi=80)
    grid = fig.add_gridspec(3, 2, height_ratios=[2.2, 1, 1.2])
    spectrogram(fig.add_subplot(grid[0, :]), loop)
    over_time(fig.add_subplot(grid[1, :]), loop)
    spectrum(fig.add_subplot(grid[2, 0]), loop)
    similarity(fig.add_subplot(grid[2, 1]), loop)
    fig.suptitle(f"{loop.name}  ({loop.seconds:.1f} s, {loop.rate:.0f} Hz)")
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def spectrogram(ax, loop):
    hz, t, power = signal.spectrogram(loop.mono, loop.rate, nperseg=2048, noverlap=1024)
    level = db(power)
    top = np.percentile(level, 99.5)
    ax.pcolormesh(t, hz[1:], level[1:], vmin=top - 70, vmax=top, cmap="magma", shading="auto")
    ax.set_yscale("log")
    ax.set_ylim(30, loop.rate / 2)
    ax.set_ylabel("Hz")
    ax.set_xlabel("s")


def over_time(ax, loop):
    levels = loop.short_levels_db
    ax.plot(np.arange(len(levels)) * 0.1, levels - np.median(levels), lw=0.8, label="level (0.1 s), dB re median")
    ax.set_ylabel("dB")
    ax.set_xlim(0, loop.seconds)
    right = ax.twinx()
    centroid = loop.centroid_octaves
    right.step(np.arange(len(centroid)) * 0.5, centroid, where="post", color="tab:orange", lw=1.0,
               label="centroid (0.5 s), octaves re 1 kHz")
    right.set_ylabel("octaves re 1 kHz")
    ax.legend(loc="upper left", fontsize=8)
    right.legend(loc="upper right", fontsize=8)


def spectrum(ax, loop):
    centres, levels = loop.third_octaves
    ax.semilogx(centres, levels, marker="o", ms=3)
    ax.set_xlabel("Hz (1/3 octaves)")
    ax.set_ylabel("dB of the whole")
    ax.set_ylim(max(levels.min(), -70) - 3, levels.max() + 3)
    ax.grid(True, which="both", alpha=0.3)
    ax.set_title(f"slope {loop.slope_db_per_octave:+.1f} dB/oct, ICC {loop.icc():.2f} "
                 f"(<300 Hz {loop.icc(20, 300):.2f})", fontsize=9)


def similarity(ax, loop):
    corr = loop.window_correlations
    count = corr.shape[0]
    rows = np.arange(count)
    lags = np.arange(1, count)
    by_lag = corr[rows[:, None], (rows[:, None] + lags[None, :]) % count]
    seconds = lags * SPECTROGRAM_FRAME_S
    ax.plot(seconds, by_lag.max(axis=0), lw=0.8, label="best window")
    ax.plot(seconds, by_lag.mean(axis=0), lw=0.8, label="mean over windows")
    ax.axvspan(0, MIN_LAG_S, color="grey", alpha=0.2)
    ax.axvspan(loop.seconds - MIN_LAG_S, loop.seconds, color="grey", alpha=0.2)
    ax.set_xlabel("lag, s")
    ax.set_ylabel("envelope correlation")
    ax.set_ylim(-0.2, 1.0)
    ax.legend(fontsize=8)
    ax.set_title(f"self-similarity {loop.self_similarity:.2f}, periodicity {loop.periodicity:.2f}", fontsize=9)


def draw_render(result, images, seconds, path):
    """One picture per sound played for minutes: the spectrogram of each render (the exact
    loop, and the varied one when there is one), how well a moment matches the one a lag later
    on average, and each moment's best match within the horizon after it. `images` holds
    (label, spectrogram_image) pairs."""
    renders = [("exact loop", result.exact_repetition)]
    if result.varied_repetition is not None:
        renders.append(("varied", result.varied_repetition))
    fig = plt.figure(figsize=(16, 4 + 3.2 * len(images)), dpi=80)
    grid = fig.add_gridspec(len(images) + 1, 2, height_ratios=[1.4] * len(images) + [1.0])
    for row, (label, image) in enumerate(images):
        ax = fig.add_subplot(grid[row, :])
        draw_spectrogram_image(ax, image)
        ax.set_title(label, fontsize=9, loc="left")
    by_lag(fig.add_subplot(grid[-1, 0]), renders)
    best_match(fig.add_subplot(grid[-1, 1]), renders)
    fig.suptitle(f"{result.sound}: {seconds / 60:.0f} minutes alone (loop {result.loop_s:.1f} s)")
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def spectrogram_image(loop, columns=1200, rows=240):
    """A spectrogram of minutes of sound, averaged down to what a picture can show: time edges
    (s), frequency edges (Hz, log-spaced) and the level of each cell (dB)."""
    segment = 4096
    hz, _, power = signal.spectrogram(loop.mono, loop.rate, nperseg=segment, noverlap=0)
    group = max(1, power.shape[1] // columns)
    count = power.shape[1] // group
    power = power[:, : count * group].reshape(len(hz), count, group).mean(axis=2)
    t = np.arange(count + 1) * group * segment / loop.rate
    edges = np.geomspace(30.0, loop.rate / 2, rows + 1)
    which = np.digitize(hz, edges) - 1
    # Low rows are narrower than a bin: they show the bin nearest their middle.
    nearest = np.round(np.sqrt(edges[:-1] * edges[1:]) / hz[1]).astype(int)
    banded = np.array([power[which == k].mean(axis=0) if np.any(which == k) else power[nearest[k]]
                       for k in range(rows)])
    return t, edges, db(banded)


def draw_spectrogram_image(ax, image):
    t, edges, level = image
    top = np.nanpercentile(level, 99.5)
    ax.pcolormesh(t, edges, level, vmin=top - 70, vmax=top, cmap="magma", shading="flat")
    ax.set_yscale("log")
    ax.set_ylim(30, edges[-1])
    ax.set_ylabel("Hz")
    ax.set_xlabel("s")


def by_lag(ax, renders):
    for label, rep in renders:
        ax.plot(rep.lags_s, rep.mean_by_lag, lw=0.7,
                label=f"{label}: periodicity {rep.periodicity:.2f} at {rep.period_s:.2f} s")
    ax.set_xlabel("lag, s")
    ax.set_ylabel("mean similarity")
    ax.set_ylim(-0.2, 1.05)
    ax.legend(fontsize=8)


def best_match(ax, renders):
    for label, rep in renders:
        seconds = np.arange(len(rep.best_later)) * SPECTROGRAM_FRAME_S
        ax.plot(seconds, rep.best_later, lw=0.5, label=f"{label}: recurrence {rep.recurrence:.0%}")
    ax.axhline(0.9, color="grey", lw=0.8, ls="--")
    ax.set_xlabel(f"moment, s (each against the {renders[0][1].horizon_s:.0f} s after it)")
    ax.set_ylabel("best later match")
    ax.set_ylim(-0.2, 1.05)
    ax.legend(fontsize=8)
