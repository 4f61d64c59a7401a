"""MicroDem native DEM files, read from the file layout alone.

A text prefix: one byte of any value, text up to the first '*' after it,
then three more bytes. Then a 133-byte header body, at these offsets:

    0      signature, 13
    1-2    columns, int16      3-4    rows, int16
    12     x spacing, byte     13     y spacing, byte
    34-36  origin easting, unsigned 24-bit
    38-40  origin northing, unsigned 24-bit
    42     elevation unit code 51     UTM zone
    93     spacing unit code   94-98  datum, five bytes

Then columns x rows int16 elevations, all little-endian, column after
column, each column from south to north. Values above 30000 and -9999 are
voids.
"""

from dataclasses import dataclass
from functools import cached_property

import numpy

SIGNATURE = 13
HEADER_BODY = 133
VOID_ABOVE = 30000
VOID_MARK = -9999


class MicroDemError(Exception):
    pass


def is_void(value):
    """For one value or, element by element, a whole array."""
    return (value > VOID_ABOVE) | (value == VOID_MARK)


@dataclass
class Grid:
    columns: int
    rows: int
    origin_x: int
    origin_y: int
    dx: int
    dy: int
    zone: int
    datum: bytes
    elevation_units: int
    spacing_units: int
    # columns x rows int16: values[column, row], each column from south to north
    values: numpy.ndarray

    def at(self, column, row):
        return int(self.values[column, row])

    @cached_property
    def voids(self):
        """Where the grid holds voids, in the shape of values."""
        voids = self.values > VOID_ABOVE
        voids |= self.values == VOID_MARK
        return voids

    def node(self, column, row):
        """Easting and northing of an elevation."""
        return self.origin_x + column * self.dx, self.origin_y + row * self.dy

    @property
    def nad27(self):
        """MicroDem marks a NAD 27 grid by a C in the fifth datum byte."""
        return self.datum[4:5] == b"C"

    def leading_voids(self, column=None):
        """How many voids a column starts with; without a column, every column's."""
        voids = self.voids if column is None else self.voids[column:column + 1]
        elevations = ~voids
        if not self.rows:
            first = numpy.zeros(len(voids), dtype=int)
        else:
            first = numpy.where(elevations.any(axis=1), elevations.argmax(axis=1), self.rows)
        return first if column is None else int(first[0])


def _int16(body, at):
    return int.from_bytes(body[at:at + 2], "little", signed=True)


def _uint24(body, at):
    return int.from_bytes(body[at:at + 3], "little", signed=False)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    star = data.find(b"*", 1)
    if star < 0:
        raise MicroDemError(f"{path}: not a MicroDem file (no '*' ends a text prefix)")
    start = star + 4
    body = data[start:start + HEADER_BODY]
    if len(body) < HEADER_BODY:
        raise MicroDemError(f"{path}: the MicroDem header ends early ({len(body)} of {HEADER_BODY} bytes)")
    if body[0] != SIGNATURE:
        raise MicroDemError(f"{path}: not a MicroDem file (signature byte {body[0]}, not {SIGNATURE})")
    columns, rows = _int16(body, 1), _int16(body, 3)
    if columns < 0 or rows < 0:
        raise MicroDemError(f"{path}: negative grid size {columns} x {rows}")
    grid_start = start + HEADER_BODY
    count = columns * rows
    present = max(0, len(data) - grid_start) // 2
    if present < count:
        raise MicroDemError(f"{path}: the grid ends early: {present} of {columns} x {rows} elevations")
    values = numpy.frombuffer(data, dtype="<i2", count=count, offset=grid_start)
    values = values.astype(numpy.int16, copy=False).reshape(columns, rows)  # no copy where int16 is little-endian
    return Grid(columns=columns, rows=rows, origin_x=_uint24(body, 34), origin_y=_uint24(body, 38),
                dx=body[12], dy=body[13], zone=body[51], datum=bytes(body[94:99]),
                elevation_units=body[42], spacing_units=body[93], values=values)
