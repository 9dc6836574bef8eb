"""Typing into the two search fields: what each lists for a query, and what it forgets."""

from driver import Failure, Sandbox
from mixer import LABELS, SEEDED_LABELS, start_board
from scenarios import scenario

# What each list holds for a search is the list models' table of cases; here one search in
# each shows the running program searches through them: the picker by label, the library
# also by file name.
RAIN = ["Rain", "Light rain", "Medium rain", "Heavy rain"]
FLAC = ["Ocean", "Ocean calm", "Ocean surf", "Shore waves", "Cave drip"]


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
        picker.search("  RAIN ")
        expect_rows(picker, "  RAIN ", RAIN)
        picker.dismiss()
        board.wait_labels(SEEDED_LABELS)  # dismissing picks nothing

        picker = board.open_picker()  # the last opening's text is gone
        expect_rows(picker, "", LABELS)
        picker.dismiss()

        library = board.open_library()
        library.search("flac")
        expect_rows(library, "flac", FLAC)
        library.back()
        library = board.open_library()
        expect_rows(library, "", LABELS)
