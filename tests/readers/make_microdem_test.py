#!/usr/bin/python3
"""make-microdem's header tells the truth: its minimum and maximum are the
grid's own, voids left out, whether it writes a file or a pipe; and --help
gives the range of the sample's size as it is.

usage: make_microdem_test.py MAKE_MICRODEM
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import default_signals  # noqa: E402
from readback import microdem  # noqa: E402

MAKE_MICRODEM = None
# The command that starts the build's programs, when the build machine cannot
# (qemu-user, for a cross build; set by the test suite), split at blanks.
RUNNER = os.environ.get("BRUNAVEL_TEST_RUNNER", "").split()
HEADER_MAX, HEADER_MIN = 8, 10  # offsets in the header body


def header_range(data):
    body = data[data.find(b"*", 1) + 4:]
    return (int.from_bytes(body[HEADER_MIN:HEADER_MIN + 2], "little", signed=True),
            int.from_bytes(body[HEADER_MAX:HEADER_MAX + 2], "little", signed=True))


class MakeMicroDem(unittest.TestCase):
    def make(self, args, path):
        subprocess.run([*RUNNER, MAKE_MICRODEM, *args, path], check=True)
        grid = microdem.read(path)
        with open(path, "rb") as f:
            return grid, f.read()

    def test_header_minimum_and_maximum_are_the_grids_own(self):
        # (what, arguments, the range the header must give, or None for the grid's)
        cases = [
            ("the sample's size", ["120", "100"], (1131, 1635)),
            ("4,000 columns", ["4000", "3"], None),
            ("many rows", ["2", "20000"], None),
            ("below sea level", ["--offset", "-2000", "120", "50"], None),
            ("void columns beside others", ["--void-column", "0", "--void-column", "2", "4", "30"], None),
            ("voids only: 0 and 0", ["--void-column", "0", "--void-column", "1", "2", "30"], (0, 0)),
            ("no elevations at all", ["3", "0"], (0, 0)),
        ]
        with tempfile.TemporaryDirectory(prefix="make-microdem-test-") as d:
            for what, args, expected in cases:
                with self.subTest(what):
                    grid, data = self.make(args, os.path.join(d, "grid.dem"))
                    elevations = grid.values[~grid.voids]
                    if expected is None:
                        expected = (int(elevations.min()), int(elevations.max()))
                    self.assertEqual(header_range(data), expected)
                    if elevations.size:
                        self.assertEqual(expected, (int(elevations.min()), int(elevations.max())))
                    # Into a pipe, which cannot go back to the header: the same bytes.
                    piped = subprocess.run([*RUNNER, MAKE_MICRODEM, *args, "/dev/stdout"], capture_output=True, check=True)
                    self.assertEqual(piped.stdout, data)

    def test_help_gives_the_samples_range_as_written(self):
        text = subprocess.run([*RUNNER, MAKE_MICRODEM, "--help"], capture_output=True, text=True, check=True).stdout
        self.assertIn("1,131 to 1,635 m on 120 x 100", " ".join(text.split()))
        self.assertIn("minimum and maximum are the grid's own, voids left out", " ".join(text.split()))


if __name__ == "__main__":
    default_signals.apply()
    MAKE_MICRODEM = os.path.abspath(sys.argv[1])
    try:
        import numpy  # noqa: F401
    except ImportError:
        print("numpy is missing (apt-get install python3-numpy): skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
