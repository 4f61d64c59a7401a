#!/usr/bin/python3
"""tools/verify-with-gdal must catch what a faulty converter would write:
each case alters one field of a good conversion and expects the tool to
exit 1 and name the fault. Then its argument and input errors.

usage: verify_tool_test.py BRUNAVEL MAKE_MICRODEM
Exits 77 (skipped) where GDAL's Python bindings are missing.
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import default_signals  # noqa: E402

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "verify-with-gdal")
RECORD = 1024
BRUNAVEL = MAKE_MICRODEM = None
# The command that starts the build's programs, when the build machine cannot
# (qemu-user, for a cross build; set by the test suite), split at blanks.
RUNNER = os.environ.get("BRUNAVEL_TEST_RUNNER", "").split()

# 20 columns of 12 elevations at 30 m: column 3 starts with 5 voids,
# column 7 ends with 4, column 11 has 3 in its middle (rows 6 to 8). Every
# profile fits in one 1024-byte block, profile k in record k + 1.
COLUMNS, ROWS, SPACING = 20, 12, 30
# --png: a grid this small is drawn 24 x 24 pixels an elevation; voids and
# misplaced elevations in these colours.
PNG_SCALE = 24
BLUE, RED = (40, 110, 200), (255, 0, 0)


def field(record, first, width):
    """Byte range of columns first..first + width - 1 of a record (from 1)."""
    start = (record - 1) * RECORD + first - 1
    return slice(start, start + width)


def real(data, record, first):
    return float(data[field(record, first, 24)])


def put_real(data, record, first, value):
    data[field(record, first, 24)] = f"{value:24.15e}".encode()


def put_text(data, record, first, text):
    data[field(record, first, len(text))] = text.encode()


def elevation_column(k):
    """First column of the k-th elevation (from 0) of a one-block profile."""
    return 145 + 6 * k


def change_elevation(d):
    value = int(d[field(2, elevation_column(0), 6)])
    put_text(d, 2, elevation_column(0), f"{value + 1:6d}")


def profile_north(d):
    put_real(d, 3, 49, real(d, 3, 49) + SPACING)


def close_up_middle_voids(d):
    # Column 11 (record 13): drop its three -32767 and move the rest down.
    values = [d[field(13, elevation_column(k), 6)] for k in range(ROWS)]
    kept = [v for v in values if int(v) != -32767]
    for k in range(ROWS):
        put_text(d, 13, elevation_column(k), (kept[k] if k < len(kept) else b"      ").decode())
    put_text(d, 13, 13, f"{len(kept):6d}")


def void_as_value(d):
    put_text(d, 13, elevation_column(6), "  1000")


def first_profile_east(d):
    put_real(d, 2, 25, real(d, 2, 25) + 10)


def corners_one_row_north(d):
    for corner in (1, 2):  # north-west, north-east
        put_real(d, 1, 571 + 48 * corner, real(d, 1, 571 + 48 * corner) + SPACING)


def m_past_the_values(d):
    put_text(d, 5, 13, f"{ROWS + 2:6d}")


# (what the fault is, how it is made, what the report must say)
FAULTS = [
    ("one elevation off by one", change_elevation, "column 0, row 0 at (500010, 3999990): "),
    ("a profile's y one spacing north", profile_north, "column 1: 12 misplaced; 11 of its 12 elevations read 1 row north"),
    ("middle voids left out, later values closed up", close_up_middle_voids, "elevations misplaced"),
    ("a middle void written as an elevation", void_as_value, "1 void not read as nodata"),
    ("the first profile 10 m east", first_profile_east, "the grid reads 10 m east of its place"),
    ("the Type A corners one row further north", corners_one_row_north, "size 20 x 12: read 20 x 13"),
    ("horizontal datum 1 (NAD 27) for a NAD 83 grid", lambda d: put_text(d, 1, 891, " 1"),
     "horizontal datum code 4: read North American Datum 1927 (code 1)"),
    ("UTM zone 17 for zone 18", lambda d: put_text(d, 1, 163, "    17"), "UTM zone 18: read 17"),
    ("x resolution 60 for 30", lambda d: put_text(d, 1, 817, f"{60:12.6e}"), "spacing 30 x 30: read 60 x 30"),
    ("m larger than the values present", m_past_the_values, "GDAL cannot read the band"),
]


def run(*args):
    """The tool on args, converting with the build's brunavel unless args name another."""
    converter = () if "--brunavel" in args else ("--brunavel", BRUNAVEL)
    return subprocess.run([sys.executable, TOOL, *converter, *args], capture_output=True, text=True, timeout=120)


class VerifyWithGdal(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="verify-tool-test-")
        d = cls.dir.name
        cls.microdem = os.path.join(d, "in.dem")
        subprocess.run([*RUNNER, MAKE_MICRODEM, str(COLUMNS), str(ROWS), cls.microdem], check=True)
        subprocess.run([*RUNNER, BRUNAVEL], cwd=d, input=b"in.dem\nout.dem\n", capture_output=True, check=True)
        with open(os.path.join(d, "out.dem"), "rb") as f:
            cls.good = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_the_good_conversion_passes(self):
        r = run(self.microdem, self.write("good.dem", self.good))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("elevations in place: 228 of 228", r.stdout)
        self.assertIn("voids read as nodata: 12 of 12", r.stdout)

    def test_a_brunavel_named_by_a_relative_path_converts(self):
        r = run("--brunavel", os.path.relpath(BRUNAVEL), self.microdem)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(f"output  converted by {os.path.relpath(BRUNAVEL)}, {len(self.good)} bytes", r.stdout)

    def test_each_fault_is_reported(self):
        for what, make, expected in FAULTS:
            with self.subTest(what):
                data = bytearray(self.good)
                make(data)
                self.assertNotEqual(bytes(data), self.good)
                r = run(self.microdem, self.write("faulty.dem", bytes(data)))
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn(expected, r.stdout)
                self.assertIn("FAILED", r.stdout.splitlines()[-1])

    def read_png(self, path):
        """The picture as rows x columns x 3 colours."""
        from osgeo import gdal
        import numpy
        ds = gdal.Open(path)
        self.assertIsNotNone(ds, path)
        self.assertEqual(ds.GetDriver().ShortName, "PNG")
        return numpy.dstack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(ds.RasterCount)])

    def test_png_shows_the_grid_its_voids_and_a_misplaced_elevation(self):
        import numpy
        faulty = bytearray(self.good)
        change_elevation(faulty)  # column 0, row 0: the south-west corner
        cases = [("good", self.good, 0), ("one elevation off", bytes(faulty), 1)]
        for what, data, status in cases:
            with self.subTest(what):
                png = os.path.join(self.dir.name, f"{what}.png")
                r = run("--png", png, self.microdem, self.write("picture.dem", data))
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                # 20 x 12 elevations, each 24 x 24 pixels (480 pixels across).
                scale = PNG_SCALE
                self.assertIn(f"picture {png}: {COLUMNS * scale} x {ROWS * scale} pixels, "
                              f"{scale} x {scale} pixels an elevation, a pixel 1.25 x 1.25 m", r.stdout)
                self.assertTrue(r.stdout.splitlines()[-1].startswith("result: "))
                image = self.read_png(png)
                self.assertEqual(image.shape, (ROWS * scale, COLUMNS * scale, 3))

                def colour(column, row):
                    """The pixels of an elevation (row from the south): all one colour, which."""
                    top = (ROWS - 1 - row) * scale
                    block = image[top:top + scale, column * scale:(column + 1) * scale].reshape(-1, 3)
                    self.assertTrue((block == block[0]).all(), (column, row))
                    return tuple(int(v) for v in block[0])

                red = (image == RED).all(axis=2)
                blue = (image == BLUE).all(axis=2)
                # Voids: column 3 starts with 5, column 7 ends with 4, column 11 has 3 in its middle.
                voids = [(3, r) for r in range(5)] + [(7, r) for r in range(8, 12)] + [(11, r) for r in range(6, 9)]
                for column, row in voids:
                    self.assertEqual(colour(column, row), BLUE, (column, row))
                self.assertEqual(int(blue.sum()), len(voids) * scale * scale)
                if status == 0:
                    self.assertFalse(red.any())
                    self.assertIn("misplaced elevations red (0 marked)", r.stdout)
                else:
                    self.assertEqual(colour(0, 0), RED)
                    self.assertEqual(int(red.sum()), scale * scale)
                    self.assertIn("misplaced elevations red (1 marked)", r.stdout)
                # Elsewhere the relief is grey: shades with red, green and blue alike.
                grey = ~red & ~blue
                self.assertTrue((image[grey] == image[grey][:, :1]).all())
                self.assertGreater(len(numpy.unique(image[grey][:, 0])), 10)

    def test_png_of_a_large_grid_is_shrunk_and_its_scale_reported(self):
        big = os.path.join(self.dir.name, "big.dem")
        subprocess.run([*RUNNER, MAKE_MICRODEM, "4100", "3", big], check=True)
        png = os.path.join(self.dir.name, "big.png")
        r = run("--brunavel", BRUNAVEL, "--png", png, big)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # 4,100 columns, 3 elevations to a pixel: 1,367 x 1 pixels.
        self.assertIn(f"picture {png}: 1367 x 1 pixels, a pixel 3 x 3 elevations, 90 x 90 m", r.stdout)
        self.assertEqual(self.read_png(png).shape, (1, 1367, 3))

    def test_bad_arguments_and_inputs(self):
        text_file = self.write("notes.txt", b"elevations, not a grid\n")
        with open(self.microdem, "rb") as f:
            short = self.write("short.dem", f.read(400))  # 12 + 133 + 255: 127 elevations and a half
        missing = os.path.join(self.dir.name, "nope.dem")
        cases = [
            ((), 2, "usage: verify-with-gdal"),
            ((missing,), 2, f"no such file: {missing}"),
            ((self.microdem, missing), 2, f"no such file: {missing}"),
            (("--reader", "viking", self.microdem), 2, "invalid choice: 'viking'"),
            ((text_file,), 2, "not a MicroDem file"),
            ((short,), 2, "the grid ends early: 127 of 20 x 12 elevations"),
            (("--brunavel", missing, self.microdem), 2, f"no brunavel at {missing}"),
            (("--reader", "vtk", self.microdem), 3, "fewer than 100 profiles (this grid has 20 columns)"),
            (("--png", os.path.join(missing, "x.png"), self.microdem, self.write("good.dem", self.good)), 2,
             f"--png: cannot write {os.path.join(missing, 'x.png')}"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertIn(message, r.stderr)


if __name__ == "__main__":
    default_signals.apply()
    BRUNAVEL, MAKE_MICRODEM = (os.path.abspath(p) for p in sys.argv[1:3])
    try:
        import osgeo.gdal  # noqa: F401
    except ImportError:
        print("GDAL's Python bindings are missing (apt-get install python3-gdal): skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
