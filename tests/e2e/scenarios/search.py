"""Typing into the two search fields: what each lists for a query, and what it forgets."""

from driver import Failure, Sandbox
from mixer import LABELS, SEEDED_LABELS, start_board
from scenarios import scenario

RAIN = ["Rain", "Light rain", "Medium rain", "Heavy rain"]
OCEAN = ["Ocean", "Ocean calm", "Ocean surf", "Shore waves"]

# (typed text, the picker's rows): labels and ids match, file names do not.
PICKER_QUERIES = [
    ("  RAIN ", RAIN),
    ("wind_", ["Wind gust", "Wind howl", "Draft", "Soft wind"]),
    ("soft", ["Soft wind", "Light rain"]),
    ("waves", ["Shore waves"]),
    ("ogg", []),
    ("flac", []),
    ("   ", LABELS),
]

# (typed text, the library's rows): labels, ids and file names match.
LIBRARY_QUERIES = [
    ("flac", OCEAN + ["Cave drip"]),
    (" OCEAN  ", OCEAN),
    ("mp3", ["Thunder", "Forest", "Bird chirp"]),
    ("zzz", []),
]


def expect_rows(sheet, typed, expected):
    try:
        sheet.wait_rows(expected)
    except Failure as failure:
        raise Failure(f"typing {typed!r}: {failure}") from None


@scenario
def searches(binary, keep):
    with Sandbox(binary, keep) as sandbox:
        _, board = start_board(sandbox)
        board.wait_labels(SEEDED_LABELS)

        picker = board.open_picker()
        for typed, expected in PICKER_QUERIES:
            picker.search(typed)
            expect_rows(picker, typed, expected)
        picker.search("thunder")
        expect_rows(picker, "thunder", ["Thunder"])
        picker.dismiss()
        board.wait_labels(SEEDED_LABELS)  # dismissing picks nothing

        picker = board.open_picker()  # the last opening's text is gone
        expect_rows(picker, "", LABELS)
        picker.dismiss()

        library = board.open_library()
        for typed, expected in LIBRARY_QUERIES:
            library.search(typed)
            expect_rows(library, typed, expected)
        library.back()
        library = board.open_library()
        expect_rows(library, "", LABELS)
