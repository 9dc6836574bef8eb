"""Bad preference files: the program always starts, and does the right thing with each.

Every case runs in its own X display, D-Bus session and configuration folder; two run at a time.
"""

import datetime
import json
import os
import re
import signal
import time
from dataclasses import dataclass, field

from driver import Failure, Sandbox, check, rms, run_scenarios, wait_for
from mixer import LABEL, LABELS, SEEDED_LABELS, open_board
from scenarios import REGISTRY, scenario

THEME = "ondrel_theme_index"
CHANNELS = "ondrel_channels_json"
DISABLED = "ondrel_disabled_sound_ids_json"
MASTER = "ondrel_master_volume"
VARY = "ondrel_vary_sounds"
KEEP = "ondrel_keep_playing"
MIXES = "ondrel_mixes_json"
TIMER = "ondrel_sleep_timer_minutes"
ID_A = "0b8e5a2c-3f1d-4c6e-9a7b-5d2f8e1c4a90"
ID_B = "7c1f9e3a-2b4d-4e8f-a6c5-1d9b3e7f2a06"


def channel(sound, volume, cid=ID_A, **extra):
    return dict({"id": cid, "soundId": sound, "volume": volume}, **extra)


def channels(*items):
    return json.dumps(list(items), separators=(",", ":"))


def store(**values):
    return json.dumps(values, separators=(",", ":")).encode()


@dataclass
class Case:
    name: str
    content: bytes
    moved_aside: object = False  # True, False, or None when either is right
    labels: list = field(default_factory=lambda: list(SEEDED_LABELS))  # None: not read
    theme: str = "Walnut"
    reports: str = None  # a text that standard error must hold
    picker_off: list = None  # the sounds the picker must leave out
    sound: bool = None  # whether the restored board is heard
    window_timeout: float = 60.0


def seeded(name, content, **kw):
    return Case(name, content, **kw)


def corrupt(name, content):
    return Case(name, content, moved_aside=True)


def wrong_kind(name, key, value, **kw):
    return Case(name, store(**{key: value}), reports=key, **kw)


def bad_board(name, text):
    return Case(name, store(**{THEME: 1, CHANNELS: text}), theme="Oak")


deep = "[" * 5000 + "]" * 5000
SOUND_IDS = list(LABEL)


def board_of(count):
    return channels(*[channel(SOUND_IDS[i % 21], 0.0, cid=f"{i:08d}-0000-4000-8000-000000000000")
                      for i in range(count)])

CASES = [
    # Files that cannot be parsed: moved aside, the board seeded.
    corrupt("garbage", b"this is not a preferences file\n"),
    corrupt("truncated", b'{"ondrel_theme_index":2,"ondrel_chan'),
    corrupt("open_brace", b"{"),
    corrupt("array_top_level", b"[]"),
    corrupt("string_top_level", b'"ondrel_theme_index"'),
    corrupt("number_top_level", b"42"),
    corrupt("null_top_level", b"null"),
    corrupt("deep_nesting", b'{"x":' + deep.encode() + b"}"),
    corrupt("number_overflow", b'{"ondrel_theme_index":1e999}'),
    corrupt("invalid_utf8_in_string", b'{"ondrel_channels_json":"\xff\xfe\xc3"}'),
    corrupt("binary_junk", bytes(range(256)) * 4),
    corrupt("garbage_after_object", b'{"ondrel_theme_index":1} trailing'),
    corrupt("two_objects", b"{}{}"),
    corrupt("nan_literal", b'{"ondrel_theme_index":NaN}'),
    corrupt("single_quotes", b"{'ondrel_theme_index':1}"),
    Case("empty_file", b"", moved_aside=None),
    # Values of the wrong kind: reported on standard error and taken as absent.
    wrong_kind("theme_as_text", THEME, "2"),
    wrong_kind("theme_as_fraction", THEME, 1.5),
    wrong_kind("theme_as_bool", THEME, True),
    wrong_kind("theme_as_object", THEME, {"index": 2}),
    wrong_kind("theme_as_null", THEME, None),
    wrong_kind("theme_too_big", THEME, 1e300),
    wrong_kind("channels_as_number", CHANNELS, 5),
    wrong_kind("channels_as_array", CHANNELS, [channel("rain", 0.5)]),
    wrong_kind("disabled_as_array", DISABLED, ["rain"], picker_off=[]),
    wrong_kind("disabled_as_number", DISABLED, 3, picker_off=[]),
    # Theme indexes of any size select a theme by their non-negative remainder.
    seeded("theme_9", store(**{THEME: 9}), theme="Oak"),
    seeded("theme_minus_1", store(**{THEME: -1}), theme="Night"),
    seeded("theme_minus_6", store(**{THEME: -6}), theme="Fabric"),
    seeded("theme_int64_max", store(**{THEME: 2**63 - 1}), theme="Night"),
    seeded("theme_int64_min", store(**{THEME: -2**63}), theme="Walnut"),
    # A channel list text that cannot be used: the seeded board.
    bad_board("board_empty_text", ""),
    bad_board("board_not_json", "not json"),
    bad_board("board_object", "{}"),
    bad_board("board_of_numbers", "[1]"),
    bad_board("board_missing_id", json.dumps([{"soundId": "rain", "volume": 0.5}])),
    bad_board("board_numeric_id", channels(channel("rain", 0.5, cid=7))),
    bad_board("board_null_sound", channels(channel(None, 0.5))),
    bad_board("board_text_volume", channels(channel("rain", "0.5"))),
    bad_board("board_missing_volume", json.dumps([{"id": ID_A, "soundId": "rain"}])),
    bad_board("board_bad_after_good", channels(channel("rain", 0.5), {"id": ID_B})),
    bad_board("board_truncated", channels(channel("rain", 0.5))[:-1]),
    bad_board("board_volume_overflow", '[{"id":"%s","soundId":"rain","volume":1e999}]' % ID_A),
    bad_board("board_deep_nesting", deep),
    # Channel lists that restore as they are.
    Case("board_empty_list", store(**{CHANNELS: "[]"}), labels=[], sound=False),
    Case("board_unknown_sound", store(**{CHANNELS: channels(channel("tuba", 0.0))}),
         labels=["Wind"]),
    Case("board_unicode_sound", store(**{CHANNELS: channels(channel("r\u00e4in\U0001f327", 0.0))}),
         labels=["Wind"]),
    Case("board_loud_and_negative",
         store(**{CHANNELS: channels(channel("rain", 1.7), channel("fire", -0.5, cid=ID_B))}),
         labels=["Rain", "Fire crackle"], sound=True),
    Case("board_below_threshold",
         store(**{CHANNELS: channels(channel("rain", 0.001), channel("fire", 5e-7, cid=ID_B))}),
         labels=["Rain", "Fire crackle"], sound=False),
    Case("board_integer_volume", store(**{CHANNELS: channels(channel("ocean", 1))}),
         labels=["Ocean"], sound=True),
    Case("board_extra_members", store(**{CHANNELS: channels(channel("fire", 0.0, colour="red"))}),
         labels=["Fire crackle"]),
    Case("board_shared_id",
         store(**{CHANNELS: channels(channel("steam", 0.0), channel("forest", 0.0))}),
         labels=["Steam", "Forest"]),
    Case("board_long_id", store(**{CHANNELS: channels(channel("steam", 0.0, cid="x" * 100000))}),
         labels=["Steam"]),
    Case("unknown_keys", store(other_program_setting=True, ondrel_colour_json="[]")),
    # Switched-off lists: what survives of them.
    Case("disabled_partial", store(**{DISABLED: '["rain",3,"fire"]'}), picker_off=["Rain"]),
    Case("disabled_object", store(**{DISABLED: "{}"}), picker_off=[]),
    Case("disabled_not_json", store(**{DISABLED: "rain,fire"}), picker_off=[]),
    Case("disabled_unknown_ids", store(**{DISABLED: '["tuba","zither"]'}), picker_off=[]),
    Case("disabled_two", store(**{DISABLED: '["fire","rain"]'}), picker_off=["Rain", "Fire crackle"]),
    # How the board is heard, and the saved mixes: a value that cannot be used is ignored and
    # left as it is; the board starts as it was saved.
    wrong_kind("master_volume_as_text", MASTER, "0.5"),
    wrong_kind("master_volume_as_fraction", MASTER, 0.5),
    Case("master_volume_silent", store(**{CHANNELS: channels(channel("rain", 0.5)), MASTER: 0}),
         labels=["Rain"], sound=False),
    Case("master_volume_beyond_full",
         store(**{CHANNELS: channels(channel("rain", 0.5)), MASTER: 5000}), labels=["Rain"],
         sound=True),
    seeded("master_volume_negative", store(**{MASTER: -1})),
    wrong_kind("vary_as_text", VARY, "0"),
    seeded("vary_neither_one_nor_zero", store(**{VARY: 7})),
    wrong_kind("keep_playing_as_bool", KEEP, True),
    seeded("keep_playing_neither_one_nor_zero", store(**{KEEP: -1})),
    seeded("timer_of_no_minutes", store(**{TIMER: 0})),
    wrong_kind("timer_as_text", TIMER, "30"),
    wrong_kind("mixes_as_number", MIXES, 3),
    seeded("mixes_not_json", store(**{MIXES: "[{"})),
    seeded("mixes_not_an_array", store(**{MIXES: "{}"})),
    seeded("mixes_without_channels", store(**{MIXES: '[{"name":"A","channels":[]}]'})),
    seeded("mixes_of_one_name", store(**{MIXES: '[{"name":"A","channels":[{"soundId":"rain",'
                                                '"volume":0.5}]},{"name":"A","channels":'
                                                '[{"soundId":"fire","volume":0.5}]}]'})),
]


def corrupt_copies(sandbox):
    return [f for f in sandbox.store.files() if f.startswith("preferences.json.corrupt-")]


def check_case(case, sandbox, app):
    if case.moved_aside is not False:
        copies = corrupt_copies(sandbox)
        moved = len(copies) == 1
        if case.moved_aside:
            check(moved, f"the unreadable file was not moved aside: {sandbox.store.files()}")
        if moved:
            year = str(datetime.datetime.now(datetime.timezone.utc).year)
            check(re.fullmatch(r"preferences\.json\.corrupt-.*\d.*", copies[0]) and year in copies[0],
                  f"the moved file is named {copies[0]!r}, not after the UTC time")
            with open(os.path.join(sandbox.store.dir, copies[0]), "rb") as f:
                check(f.read() == case.content, "the moved-aside file does not hold the old bytes")
            aside = os.path.join(sandbox.store.dir, copies[0])
            wait_for("standard error to say where the file went",
                     lambda: f"moved to {aside}" in app.stderr(), 5.0)
            check(not sandbox.store.exists(), "a new preferences file was written at start")
    else:
        check(not corrupt_copies(sandbox), f"a readable file was moved aside: {sandbox.store.files()}")
        check(sandbox.store.read_raw() == case.content, "starting rewrote the preferences file")
    if case.reports:
        wait_for(f"a report naming {case.reports} on standard error",
                 lambda: case.reports in app.stderr(), 5.0)
    if case.labels is None:
        return
    board = open_board(app, enlarge=case.picker_off is not None)
    board.wait_labels(case.labels)
    check(board.theme_name() == case.theme, f"theme {board.theme_name()}, not {case.theme}")
    if case.picker_off is not None:
        picker = board.open_picker()
        picker.wait_rows([x for x in LABELS if x not in case.picker_off])
    if case.sound is not None:
        heard = rms(app.capture_for(1.0)) > 0.0
        check(heard == case.sound, "the board is heard" if heard else "the board is not heard")


def run_case(case, binary, keep):
    with Sandbox(binary, keep) as sandbox:
        sandbox.store.write_raw(case.content)
        app = sandbox.start()
        app.wait_window(case.window_timeout)
        check_case(case, sandbox, app)
        check(app.running(), f"the program ended with status {app.process.returncode}")


def _register(case):
    REGISTRY["preferences_" + case.name] = lambda binary, keep: run_case(case, binary, keep)


for _case in CASES:
    _register(_case)


@scenario
def bad_preferences(binary, keep):
    """Every case above, two at a time, each in its own session; all failures reported at once."""
    names = ["preferences_" + case.name for case in CASES]
    failed = run_scenarios(binary, names, keep, timeout=300, workers=2)
    if failed:
        raise Failure(f"{len(failed)} of {len(names)} preference files went wrong: {failed}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(next(line for line in f if line.startswith("VmRSS:")).split()[1]) / 1024


def wait_settled(pid, timeout):
    """Waits until the program used under 3 % of a core over two seconds: start-up is over."""
    before = cpu_seconds(pid)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(2)
        after = cpu_seconds(pid)
        if after - before < 0.06:
            return
        before = after
    raise Failure(f"the program was still busy {timeout:.0f} s after its window appeared")


def start_and_end_board(binary, keep, count, timeout):
    """Starts a saved board of `count` channels, lets it settle, ends it with SIGTERM; the
    board must come through whole. Prints the figures (wall clock and CPU time)."""
    content = store(**{CHANNELS: board_of(count)})
    with Sandbox(binary, keep) as sandbox:
        sandbox.store.write_raw(content)
        app = sandbox.start()
        app.wait_window(timeout)
        window = time.monotonic() - app.started_at
        window_cpu = cpu_seconds(app.pid)
        wait_settled(app.pid, timeout)
        settled = time.monotonic() - app.started_at
        settled_cpu, resident = cpu_seconds(app.pid), resident_mb(app.pid)
        check(not app.stderr(), f"starting reported: {app.stderr()}")
        signalled = time.monotonic()
        status = app.end_by(signal.SIGTERM, timeout)
        ended = time.monotonic() - signalled
        said = app.stderr().strip()
        print(f"figure: a board of {count} channels: window {window:.1f} s after start "
              f"({window_cpu:.1f} s CPU), settled after {settled:.1f} s ({settled_cpu:.1f} s CPU, "
              f"{resident:.0f} MB resident); SIGTERM to exit {ended:.1f} s, status {status}"
              + (f"; it said: {said}" if said else ""), flush=True)
        check(status == 0, f"the program ended with status {status}")
        check(sandbox.store.read_raw() == content, "starting and ending changed the board")


@scenario
def large_boards(binary, keep):
    """A saved board larger than anyone builds starts like any other (slowly: each player is
    set up before the next), and keeps every channel."""
    start_and_end_board(binary, keep, 65, 120.0)


@scenario
def ten_thousand_channels(binary, keep):
    """The same for 10,000 channels: minutes on this machine, so bench/large_board.sh runs it
    rather than make test."""
    start_and_end_board(binary, keep, 10000, 600.0)
