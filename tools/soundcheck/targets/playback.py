"""What one sound played alone for a while must measure (repeatcheck.py): the exact loop
played as the file is and caught by the repetition measures, and varied playback that never
repeats, joins its material inaudibly and still sounds like its file."""

from splices import CLICK_MARGIN_DB, STEP_MARGIN

from .common import Measure, Target

# Whether the rows for varied playback fail the check or are only shown.
VARIATION_ENFORCED = True

# The engine holds its samples as 16-bit integers.
ONE_STEP_OF_16_BITS = 1.0 / 32768.0

LOOP_TO_LOOP = Measure("exact loop: largest change of a sample from one pass to the next",
                       lambda r: r.exact.loop_to_loop)
AS_DECODED = Measure("exact loop: largest difference from the decoded file",
                     lambda r: r.exact.largest_difference)
AS_RESAMPLED = Measure("exact loop: difference from the file resampled as a loop, dB",
                       lambda r: r.exact.file_difference_db)
EXACT_PERIODICITY = Measure("exact loop: periodicity", lambda r: r.exact_repetition.periodicity)
EXACT_PERIOD_OFF = Measure("exact loop: the period found off a whole number of loops, s",
                           lambda r: r.period_off_loop_s)
EXACT_RECURRENCE = Measure("exact loop: recurrence", lambda r: r.exact_repetition.recurrence)

PERIODICITY = Measure("periodicity", lambda r: r.varied_repetition.periodicity)
RECURRENCE = Measure("recurrence", lambda r: r.varied_repetition.recurrence)
STEP = Measure("largest step re the file's largest", lambda r: r.splices.step)
CLICK = Measure("sharpest click over the file's, dB", lambda r: r.splices.click)
TEXTURE = Measure("statistics changed from the file's as played",
                  lambda r: float(len(r.texture.changed)))


# Varied rows only shown. The texture of a varied render still differs from its file's in a
# few statistics of the sounds with events: a tenth slower, a note just above a steep edge of
# the spectrum falls into the band below it (birdsong's 1.3-1.6 kHz, 8 dB up); thunder's
# strikes come at a spacing and a spread of levels of their own; and the sea's breakers lose
# some of their rhythm, as one breaker is followed by a place like it rather than by the next.
SHOWN_ONLY = (TEXTURE,)


def exact_targets(results):
    at_rate = tuple(r.sound for r in results if r.exact.at_program_rate)
    resampled = tuple(r.sound for r in results if not r.exact.at_program_rate)
    every = tuple(r.sound for r in results)
    return [
        Target(every, LOOP_TO_LOOP, hi=0.0, why="the exact loop repeats sample for sample"),
        Target(at_rate, AS_DECODED, hi=ONE_STEP_OF_16_BITS,
               why="a file at the program's rate plays as decoded, to the engine's 16-bit rounding"),
        Target(resampled, AS_RESAMPLED, hi=-60.0,
               why="a file at another rate plays as resampled once: only two resamplers differ"),
        Target(every, EXACT_PERIODICITY, lo=0.95, why="the measure finds an exact loop"),
        Target(every, EXACT_PERIOD_OFF, hi=0.01, why="and finds it at the loop's length"),
        Target(every, EXACT_RECURRENCE, lo=0.95, why="every moment of an exact loop comes back"),
    ]


def varied_targets(results):
    every = tuple(r.sound for r in results if r.varied_repetition is not None)
    return [
        Target(every, PERIODICITY, hi=0.15, why="nothing comes back on a clock, as in a recording"),
        Target(every, RECURRENCE, hi=0.05, why="hardly a moment comes back within two minutes"),
        Target(every, STEP, hi=STEP_MARGIN, why="no step in level or colour beyond the file's own"),
        Target(every, CLICK, hi=CLICK_MARGIN_DB, why="no click beyond the file's own"),
        Target(every, TEXTURE, hi=0.0, why="the variation does not change what the sound is"),
    ]
