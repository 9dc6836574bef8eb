#!/usr/bin/python3
"""Measures every generated loop: prints a table of texture statistics, checks them against the
family tables in targets/ (--check) and draws a picture per loop (--pictures DIR).

    soundcheck.py build/assets/audio                    # the table
    soundcheck.py build/assets/audio --check            # and fail on any missed target
    soundcheck.py build/assets/audio --pictures build/soundcheck
    soundcheck.py build/assets/audio --real [--detail]  # against real recordings (realref.py)
    soundcheck.py build/assets/audio --real --fetch-real --pictures build/soundcheck
    soundcheck.py build/assets/audio --make-real-figures  # measure the recordings again
"""

import argparse
import math
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from measures import Loop  # noqa: E402
from targets import FAMILIES, family_of  # noqa: E402
from targets import common as m  # noqa: E402

AUDIO_EXTENSIONS = {".wav", ".flac", ".ogg", ".mp3"}

# (heading, width, format, value of a loop given its family)
COLUMNS = (
    ("sec", 5, "{:.0f}", lambda l, f: l.seconds),
    ("<250", 6, "{:.1f}", lambda l, f: l.band_db(20, 250)),
    (".5-1.6k", 7, "{:.1f}", lambda l, f: l.band_db(500, 1600)),
    (">4k", 6, "{:.1f}", lambda l, f: l.band_db(4000, l.rate)),
    ("slope", 6, "{:+.1f}", lambda l, f: l.slope_db_per_octave),
    ("cent.sd", 7, "{:.2f}", lambda l, f: l.centroid_spread),
    ("ld.sprd", 7, "{:.1f}", lambda l, f: l.loudness_spread_db),
    ("pk/lul", 6, "{:.1f}", lambda l, f: l.peak_over_lull_db),
    ("p10", 6, "{:.1f}", lambda l, f: l.quiet_db),
    ("selfsim", 7, "{:.2f}", lambda l, f: l.self_similarity),
    ("period", 6, "{:.2f}", lambda l, f: l.periodicity),
    ("ld.rep", 6, "{:.2f}", lambda l, f: l.level_repeat),
    ("icc", 5, "{:.2f}", lambda l, f: l.icc()),
    ("icc300", 6, "{:.2f}", lambda l, f: l.icc(20, 300)),
    ("k3-8k", 6, "{:.1f}", lambda l, f: l.kurtosis(3000, 8000, mean=True)),
    ("kmax", 5, "{:.1f}", lambda l, f: l.kurtosis()),
    ("m.5-2", 6, "{:.3f}", lambda l, f: m.RUMBLE.of(l)),
    ("m4-16", 6, "{:.3f}", lambda l, f: l.modulation(4, 16)),
    ("ev", 4, "{:.0f}", lambda l, f: l.events(f.DETECTOR).count),
    ("ev.cv", 6, "{:.2f}", lambda l, f: l.events(f.DETECTOR).spacing_cv),
    ("gap10", 6, "{:.2f}", lambda l, f: l.events(f.DETECTOR).short_gap_s),
    ("ev.sd", 6, "{:.1f}", lambda l, f: l.events(f.DETECTOR).level_spread_db),
    ("ev.bal", 6, "{:.1f}", lambda l, f: l.events(f.DETECTOR).balance_spread_db),
)

LEGEND = """\
<250, .5-1.6k, >4k: energy in the band, dB of the whole | slope: dB/octave of 1/3-octave levels,
0.1-10 kHz (pink 0) | cent.sd: sd of the 0.5 s spectral centroid, octaves | ld.sprd: p90-p10 of
the 0.1 s level, dB | pk/lul: p98-p10 of the 0.1 s level, dB | p10: 10th-percentile 0.1 s level re median, dB | selfsim: best correlation
of two 2 s windows of the subband-envelope spectrogram >= 2 s apart | period: best mean
correlation at one lag | ld.rep: best autocorrelation of the level curve at 2-10 s | icc,
icc300: left/right correlation, all and below 300 Hz | k3-8k: mean compressed-envelope kurtosis
of the 3-8 kHz subbands, kmax: largest of any subband | m.5-2: modulation power 0.5-2 Hz of the
subbands below 1 kHz, m4-16: 4-16 Hz of all | ev, ev.cv, gap10, ev.sd: events found by the
family's detector, CV of their spacing, 10th-percentile gap (s), sd of their levels (dB), sd of
their left/right balance (dB)"""


def audio_files(directory):
    return [p for p in directory.iterdir() if p.suffix in AUDIO_EXTENSIONS]


def in_family_order(files):
    order = [s for f in FAMILIES for s in f.SOUNDS]
    by_name = {p.stem: p for p in files}
    for name in by_name:
        family_of(name)  # every loop needs a table
    return [by_name[s] for s in order if s in by_name]


def fmt(value, width, pattern):
    text = "-" if value is None or (isinstance(value, float) and math.isnan(value)) else pattern.format(value)
    return text.rjust(width)


def print_table(loops):
    print("sound".ljust(12) + " ".join(h.rjust(w) for h, w, _, _ in COLUMNS))
    for loop in loops:
        family = family_of(loop.name)
        cells = [fmt(value(loop, family), w, p) for _, w, p, value in COLUMNS]
        print(loop.name.ljust(12) + " ".join(cells), flush=True)
    print()
    print(LEGEND)


def check(loops, wanted=None):
    """Every target row against the loops it names (those in `wanted`, when given); returns the
    number of enforced misses."""
    by_name = {l.name: l for l in loops}
    enforced_misses = shown_misses = 0
    for family in FAMILIES:
        for target in family.TARGETS:
            for sound in target.sounds:
                if wanted and sound not in wanted:
                    continue
                if sound not in by_name:
                    print(f"MISSING {sound}: no file to measure")
                    enforced_misses += 1
                    continue
                value = target.measure.of(by_name[sound])
                if not math.isnan(value) and target.holds(value):
                    continue
                tag = "FAIL" if family.ENFORCED else "not yet"
                print(f"{tag:8s}{sound:12s} {target.measure.name} = {value:.3f}, wants "
                      f"{target.bound()} ({target.why})")
                if family.ENFORCED:
                    enforced_misses += 1
                else:
                    shown_misses += 1
    waiting = [f.__name__.rsplit(".", 1)[-1] for f in FAMILIES if not f.ENFORCED]
    print(f"{enforced_misses} enforced target(s) missed; {shown_misses} missed in families "
          f"not yet enforced ({', '.join(waiting) or 'none'})")
    return enforced_misses


def real_table(loops, args):
    import realreport

    if args.fetch_real:
        import realset

        realset.fetch()
    print()
    measured = realreport.print_table(realreport.Report(), loops, family_of, detail=args.detail)
    if args.pictures:
        realreport.draw_pictures(measured, args.pictures / "real")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("audio_dir", type=pathlib.Path, nargs="?")
    parser.add_argument("--check", action="store_true", help="fail on any missed enforced target")
    parser.add_argument("--pictures", type=pathlib.Path, help="write one PNG per loop here")
    parser.add_argument("--only", nargs="*", help="sound ids to measure")
    parser.add_argument("--real", action="store_true",
                        help="each loop's distance to the real recordings of its family")
    parser.add_argument("--detail", action="store_true",
                        help="with --real: the statistics where each loop sits furthest")
    parser.add_argument("--fetch-real", action="store_true",
                        help="fetch the real recordings into the cache (for --pictures)")
    parser.add_argument("--make-real-figures", action="store_true",
                        help="fetch the real recordings and measure them again")
    args = parser.parse_args()
    if args.make_real_figures:
        import realref

        realref.write(realref.build(args.audio_dir))
        print(f"wrote {realref.FIGURES}")
        return 0
    if args.audio_dir is None:
        parser.error("the folder of loops is needed")

    started = time.process_time()
    files = in_family_order(audio_files(args.audio_dir))
    if args.only:
        files = [p for p in files if p.stem in args.only]
    loops = [Loop.read(p) for p in files]
    print_table(loops)
    if args.pictures:
        import pictures

        args.pictures.mkdir(parents=True, exist_ok=True)
        for loop in loops:
            pictures.draw(loop, args.pictures / f"{loop.name}.png")
        print(f"\npictures in {args.pictures}")
    if args.real:
        real_table(loops, args)
    misses = check(loops, args.only) if args.check else 0
    print(f"({time.process_time() - started:.1f} s CPU)")
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
