"""How a varied render's statistics are held against its file's where the file has few events."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from texture_match import EVENT_COUNT, STATISTICS, match_texture  # noqa: E402


def statistics(count):
    """Statistics of which `count` events were found, all alike but those a case sets."""
    out = {s.name: 1.0 for s in STATISTICS}
    out[EVENT_COUNT] = count
    return out


# name, events in the file as played, passes of its loop, own's and render's changed
# statistics, whether the render keeps the texture
CASES = [
    ("one event a pass: its spacing is the loop's clock, not the sound's", 20, 20.0,
     {"event spacing cv": 0.004}, {"event spacing cv": 0.6}, True),
    ("ten a pass: their spacing is the sound's", 200, 20.0,
     {"event spacing cv": 0.4}, {"event spacing cv": 0.64}, False),
    ("twenty events, a fifth more: within what chance gives", 20, 20.0,
     {"events/min": 2.0}, {"events/min": 2.4}, True),
    ("four hundred events, a fifth more: the sound has changed", 400, 20.0,
     {"events/min": 40.0}, {"events/min": 48.0}, False),
    ("twenty events, twice as many: changed", 20, 20.0,
     {"events/min": 2.0}, {"events/min": 4.0}, False),
]


class FewEvents(unittest.TestCase):
    def test_cases(self):
        for name, count, passes, own, render, keeps in CASES:
            with self.subTest(name):
                own_statistics = statistics(count)
                own_statistics.update(own)
                render_statistics = statistics(count)
                render_statistics.update(render)
                match = match_texture(own_statistics, render_statistics, passes=passes)
                self.assertEqual(match.unchanged, keeps, [c.describe() for c in match.changed])


if __name__ == "__main__":
    unittest.main()
