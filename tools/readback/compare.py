"""What a reader read, compared with the MicroDem grid that went in.

Each input elevation is looked up where the reader's geotransform puts the
input node (the origin plus whole spacings), not by array index: so a grid
read one row off, or shifted by part of a spacing, shows as misplaced.
Voids must read as the reader's nodata, -32767; cells that no input node
falls on must hold nodata too.
"""

from dataclasses import dataclass, field

import numpy

from . import microdem

USGS_NODATA = -32767
TOLERANCE = 1e-6  # of a spacing
COLUMN_SHIFT_SEARCH = 16  # rows either way that a moved column is looked for


def _nearest_index(position, size):
    """The nearest whole index of each position, and whether it lies in 0 to size - 1
    (indices outside are given as 0)."""
    with numpy.errstate(invalid="ignore"):
        nearest = numpy.rint(position)
        inside = numpy.isfinite(nearest) & (nearest >= 0) & (nearest < size)
    return numpy.where(inside, nearest, 0).astype(numpy.intp), inside


def _as_slice(index):
    """A slice that picks what the index array picks when it steps by one
    either way (a view, not a copy), else the index array itself."""
    if len(index) < 2:
        return slice(int(index[0]), int(index[0]) + 1) if len(index) else index
    step = int(index[1] - index[0])
    if step not in (1, -1) or not (numpy.diff(index) == step).all():
        return index
    stop = int(index[-1]) + step
    return slice(int(index[0]), None if stop < 0 else stop, step)


TRANSPOSE_TILE = 512  # a tile of this many rows and columns stays in the cache


def _transposed(a):
    """a.T as a new contiguous array, tile by tile (far faster than numpy's copy of a.T)."""
    out = numpy.empty((a.shape[1], a.shape[0]), dtype=a.dtype)
    for i in range(0, a.shape[0], TRANSPOSE_TILE):
        for j in range(0, a.shape[1], TRANSPOSE_TILE):
            out[j:j + TRANSPOSE_TILE, i:i + TRANSPOSE_TILE] = a[i:i + TRANSPOSE_TILE, j:j + TRANSPOSE_TILE].T
    return out


def _read_at(values, j_of, i_of):
    """values[j_of[r], i_of[c]] for every input column c and row r, in the grid's layout."""
    rows = _as_slice(j_of)
    picked = values[rows] if isinstance(rows, slice) else values.take(rows, axis=0)
    columns = _as_slice(i_of)
    picked = picked[:, columns] if isinstance(columns, slice) else picked.take(columns, axis=1)
    return _transposed(picked)


def _number(v):
    return f"{v:.0f}" if float(v).is_integer() else f"{v:g}"


def _point(x, y):
    return f"({_number(x)}, {_number(y)})"


def _count(n, noun):
    return f"{n} {noun}{'' if n == 1 else 's'}"


def _offset(east, north):
    """How far the reader's nodes lie from the input's: "10 m south"."""
    parts = []
    if north:
        parts.append(f"{_number(abs(north))} m {'south' if north > 0 else 'north'}")
    if east:
        parts.append(f"{_number(abs(east))} m {'west' if east > 0 else 'east'}")
    return " and ".join(parts)


@dataclass
class Outcome:
    lines: list = field(default_factory=list)
    failures: list = field(default_factory=list)
    elevations: int = 0
    in_place: int = 0
    misplaced: int = 0
    voids: int = 0
    voids_as_nodata: int = 0
    stray: int = 0
    unchecked_columns: int = 0
    # The reader's height x width: True where a misplaced elevation's node lies.
    misplaced_cells: object = None

    @property
    def ok(self):
        return not self.failures


def compare(grid, reading, listed=10):
    out = Outcome()
    say = out.lines.append

    def check(good, what, detail=""):
        say(f"  {'ok  ' if good else 'FAIL'}  {what}{': ' + detail if detail and not good else ''}")
        if not good:
            out.failures.append(what + (": " + detail if detail else ""))

    g = reading.geotransform
    w, h = reading.width, reading.height
    say(f"reader  {reading.reader}")
    datum = f"{reading.datum_name} (code {reading.datum_code})" if reading.reads_datum else "not read"
    nodata = "none" if reading.nodata is None else _number(reading.nodata)
    if not reading.reads_nodata:
        nodata = "not read"
    say(f"        {w} x {h}, nodata {nodata}, UTM zone {reading.zone}, datum {datum}")
    say(f"        geotransform {', '.join(_number(v) for v in g)}")

    # Input node (column c, row r from the south) to the reader's pixel.
    def pixel(c, r):
        x, y = grid.node(c, r)
        return (x - g[0]) / g[1] - 0.5, (y - g[3]) / g[5] - 0.5

    def node_of_pixel(i, j):
        return g[0] + (i + 0.5) * g[1], g[3] + (j + 0.5) * g[5]

    if grid.columns and grid.rows:
        say(f"corners (outer nodes)  {'input':<24} as read")
        for name, c, r in (("south-west", 0, 0), ("north-west", 0, grid.rows - 1),
                           ("north-east", grid.columns - 1, grid.rows - 1), ("south-east", grid.columns - 1, 0)):
            read_corner = node_of_pixel(0 if c == 0 else w - 1, h - 1 if r == 0 else 0)
            say(f"        {name:<14} {_point(*grid.node(c, r)):<24} {_point(*read_corner)}")

    say("checks")
    check(not reading.messages, "no errors or warnings from the reader", "; ".join(reading.messages))
    check((w, h) == (grid.columns, grid.rows), f"size {grid.columns} x {grid.rows}", f"read {w} x {h}")
    check(g[1] == grid.dx and -g[5] == grid.dy, f"spacing {grid.dx} x {grid.dy}",
          f"read {_number(g[1])} x {_number(-g[5])}")
    check(g[2] == 0 and g[4] == 0, "no rotation", f"geotransform terms {g[2]}, {g[4]}")
    check(reading.zone == grid.zone, f"UTM zone {grid.zone}", f"read {reading.zone}")
    if reading.reads_datum:
        code = 1 if grid.nad27 else 4
        check(reading.datum_code == code, f"horizontal datum code {code}",
              f"read {reading.datum_name} (code {reading.datum_code})")
    if reading.reads_nodata:
        check(reading.nodata == USGS_NODATA, f"nodata {USGS_NODATA}", f"read {nodata}")

    # Whether the input nodes fall on the reader's nodes at all.
    aligned = True
    if grid.columns and grid.rows:
        i0, j0 = pixel(0, 0)
        x, y = grid.node(0, 0)
        nearest = node_of_pixel(round(i0), round(j0))
        east, north = x - nearest[0], y - nearest[1]
        aligned = (abs(i0 - round(i0)) < TOLERANCE and abs(j0 - round(j0)) < TOLERANCE
                   and g[2] == 0 and g[4] == 0)
        check(aligned, "the input's nodes fall on the reader's nodes",
              f"the reader's nearest node to the origin {_point(x, y)} is {_point(*nearest)}: "
              f"the grid reads {_offset(east, north)} of its place")

    # Whole arrays at a time, in the grid's layout: [column, row from the south].
    # Each input column falls on one raster column, each input row on one raster row.
    values = reading.values
    voids = grid.voids
    i_of, column_inside = _nearest_index(pixel(numpy.arange(grid.columns), 0)[0], w)
    j_float = pixel(0, numpy.arange(grid.rows))[1]
    j_of, row_inside = _nearest_index(j_float, h)
    inside = True if column_inside.all() and row_inside.all() else column_inside[:, None] & row_inside[None, :]
    if w and h:
        found = _read_at(values, j_of, i_of)
    else:
        found = numpy.zeros(voids.shape, dtype=values.dtype)

    out.voids = int(numpy.count_nonzero(voids))
    out.elevations = voids.size - out.voids
    skip = numpy.zeros(grid.columns, dtype=bool)
    if not reading.places_profiles_by_y:
        leading = grid.leading_voids()
        skip = leading > 0
        for c in numpy.flatnonzero(skip)[:listed]:
            n = int(leading[c])
            say(f"        column {c} starts with {n} void{'s' if n > 1 else ''}: not checked "
                "(this reader places every profile from the grid's first row, whatever its starting y)")
    out.unchecked_columns = int(numpy.count_nonzero(skip))
    unchecked_elevations = int(numpy.count_nonzero(~voids[skip]))
    # The nodes that are checked: those of columns not skipped, inside the raster.
    checked = ~skip[:, None] & inside
    every_node_checked = not skip.any() and inside is True

    # Masks are built in place, one array at a time: these are the size of the grid.
    if reading.reads_nodata and aligned and reading.nodata is not None:
        hits = found == reading.nodata
        hits &= voids
        if not every_node_checked:
            hits &= checked
        out.voids_as_nodata = int(numpy.count_nonzero(hits))
        del hits
    if aligned:
        in_place = found == grid.values
        numpy.greater(in_place, voids, out=in_place)  # and not a void
        if not every_node_checked:
            in_place &= checked
    else:
        in_place = numpy.zeros(voids.shape, dtype=bool)
    out.in_place = int(numpy.count_nonzero(in_place))
    out.misplaced = out.elevations - unchecked_elevations - out.in_place
    misplaced = per_column = numpy.zeros(0, dtype=int)
    if out.misplaced:
        misplaced = ~voids & ~skip[:, None]
        misplaced &= ~in_place
        per_column = numpy.count_nonzero(misplaced, axis=1)
    shifted_columns = {int(c): int(per_column[c]) for c in numpy.flatnonzero(per_column)[:listed]}
    examples = []
    for c in numpy.flatnonzero(per_column):
        if len(examples) >= listed:
            break
        for r in numpy.flatnonzero(misplaced[c])[:listed - len(examples)]:
            x, y = grid.node(int(c), int(r))
            there_found = _number(found[c, r].item())
            if not (column_inside[c] and row_inside[r]):
                there = "outside the raster"
            elif aligned:
                there = f"reads {there_found} there"
            else:
                there = f"the nearest node reads {there_found}"
            examples.append(f"        column {c}, row {r} at {_point(x, y)}: {grid.at(int(c), int(r))}, {there}")
    if out.misplaced:
        # Where the misplaced elevations' nodes lie in the raster, for a picture.
        out.misplaced_cells = numpy.zeros((h, w), dtype=bool)
        out.misplaced_cells[numpy.ix_(j_of[row_inside], i_of[column_inside])] = \
            misplaced[numpy.ix_(column_inside, row_inside)].T

    say(f"elevations in place: {out.in_place} of {out.elevations - unchecked_elevations}"
        + (f" ({unchecked_elevations} more in columns not checked)" if unchecked_elevations else ""))
    say(f"misplaced: {out.misplaced}")
    out.lines.extend(examples)
    if out.misplaced > len(examples):
        say(f"        ... and {out.misplaced - len(examples)} more")
    for c in shifted_columns:
        shift = _column_shift(grid, reading, c, i_of, column_inside, j_float)
        if shift:
            say(f"        column {c}: {shifted_columns[c]} misplaced; {shift}")
    if out.misplaced:
        out.failures.append(_count(out.misplaced, "elevation") + " misplaced")

    if reading.reads_nodata:
        say(f"voids read as nodata: {out.voids_as_nodata} of {out.voids}")
        if out.voids_as_nodata != out.voids:
            out.failures.append(_count(out.voids - out.voids_as_nodata, "void") + " not read as nodata")
        # The raster's nodes that some input node falls on: whole rows by whole columns.
        covered_rows = numpy.zeros(h, dtype=bool)
        covered_rows[j_of[row_inside]] = True
        covered_columns = numpy.zeros(w, dtype=bool)
        covered_columns[i_of[column_inside]] = True
        if not (covered_rows.all() and covered_columns.all()):
            stray = values != reading.nodata if reading.nodata is not None else numpy.ones((h, w), dtype=bool)
            out.stray = int(numpy.count_nonzero(stray[~covered_rows])
                            + numpy.count_nonzero(stray[:, ~covered_columns][covered_rows]))
        say(f"values where the input has no node: {out.stray}")
        if out.stray:
            out.failures.append(_count(out.stray, "value") + " where the input has no node")
    else:
        say(f"voids: {out.voids}, not checked (the reader has no nodata)")

    say("result: " + ("every elevation in place" if out.ok else "FAILED: " + "; ".join(out.failures)))
    return out


def _column_shift(grid, reading, c, i_of, column_inside, j_float):
    """Where a column's elevations are found instead, if the whole column moved.
    i_of, column_inside: each input column's raster column and whether it is in
    the raster; j_float: each input row's raster row, before rounding."""
    if not column_inside[c]:
        return "its raster column is outside the raster"
    h = reading.height
    column = grid.values[c]
    elevations = ~microdem.is_void(column)
    wanted = column[elevations]
    rows_read = numpy.rint(j_float[elevations])
    raster_column = reading.values[:, i_of[c]]
    total = len(wanted)
    best = None
    for shift in range(-COLUMN_SHIFT_SEARCH, COLUMN_SHIFT_SEARCH + 1):
        j = rows_read - shift
        there = (j >= 0) & (j < h)
        hits = int(numpy.count_nonzero(raster_column[j[there].astype(numpy.intp)] == wanted[there]))
        if total and hits * 2 > total and (best is None or hits > best[1]):
            best = (shift, hits, total)
    if best is None or best[0] == 0:
        return ""
    s = best[0]
    return (f"{best[1]} of its {best[2]} elevations read {abs(s)} row{'s' if abs(s) > 1 else ''} "
            f"{'north' if s > 0 else 'south'} of their place")
