"""What a reader read, compared with the MicroDem grid that went in.

Each input elevation is looked up where the reader's geotransform puts the
input node (the origin plus whole spacings), not by array index: so a grid
read one row off, or shifted by part of a spacing, shows as misplaced.
Voids must read as the reader's nodata, -32767; cells that no input node
falls on must hold nodata too.
"""

from dataclasses import dataclass, field

from . import microdem

USGS_NODATA = -32767
TOLERANCE = 1e-6  # of a spacing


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

    values = reading.values
    covered = bytearray(w * h)
    examples = []
    shifted_columns = {}
    unchecked_elevations = 0
    for c in range(grid.columns):
        leading = grid.leading_voids(c)
        skip_column = not reading.places_profiles_by_y and leading > 0
        if skip_column:
            out.unchecked_columns += 1
            if out.unchecked_columns <= listed:
                say(f"        column {c} starts with {leading} void{'s' if leading > 1 else ''}: not checked "
                    "(this reader places every profile from the grid's first row, whatever its starting y)")
        i_f, _ = pixel(c, 0)
        i = round(i_f)
        for r in range(grid.rows):
            v = grid.at(c, r)
            void = microdem.is_void(v)
            if not void:
                out.elevations += 1
            else:
                out.voids += 1
            _, j_f = pixel(c, r)
            j = round(j_f)
            inside = 0 <= i < w and 0 <= j < h
            if inside:
                covered[j * w + i] = 1
            if skip_column:
                unchecked_elevations += not void
                continue
            found = values[j * w + i] if inside else None
            if void:
                if reading.reads_nodata and aligned and found == reading.nodata:
                    out.voids_as_nodata += 1
                continue
            if aligned and found == v:
                out.in_place += 1
                continue
            out.misplaced += 1
            shifted_columns.setdefault(c, 0)
            shifted_columns[c] += 1
            if len(examples) < listed:
                x, y = grid.node(c, r)
                if not inside:
                    there = "outside the raster"
                elif aligned:
                    there = f"reads {_number(found)} there"
                else:
                    there = f"the nearest node reads {_number(found)}"
                examples.append(f"        column {c}, row {r} at {_point(x, y)}: {v}, {there}")

    say(f"elevations in place: {out.in_place} of {out.elevations - unchecked_elevations}"
        + (f" ({unchecked_elevations} more in columns not checked)" if unchecked_elevations else ""))
    say(f"misplaced: {out.misplaced}")
    out.lines.extend(examples)
    if out.misplaced > len(examples):
        say(f"        ... and {out.misplaced - len(examples)} more")
    for c in list(shifted_columns)[:listed]:
        shift = _column_shift(grid, reading, c, pixel)
        if shift:
            say(f"        column {c}: {shifted_columns[c]} misplaced; {shift}")
    if out.misplaced:
        out.failures.append(_count(out.misplaced, "elevation") + " misplaced")

    if reading.reads_nodata:
        say(f"voids read as nodata: {out.voids_as_nodata} of {out.voids}")
        if out.voids_as_nodata != out.voids:
            out.failures.append(_count(out.voids - out.voids_as_nodata, "void") + " not read as nodata")
        for k in range(w * h):
            if not covered[k] and values[k] != reading.nodata:
                out.stray += 1
        say(f"values where the input has no node: {out.stray}")
        if out.stray:
            out.failures.append(_count(out.stray, "value") + " where the input has no node")
    else:
        say(f"voids: {out.voids}, not checked (the reader has no nodata)")

    say("result: " + ("every elevation in place" if out.ok else "FAILED: " + "; ".join(out.failures)))
    return out


def _column_shift(grid, reading, c, pixel):
    """Where a column's elevations are found instead, if the whole column moved."""
    w, h = reading.width, reading.height
    i = round(pixel(c, 0)[0])
    if not 0 <= i < w:
        return "its raster column is outside the raster"
    best = None
    for shift in range(-16, 17):
        hits = total = 0
        for r in range(grid.rows):
            v = grid.at(c, r)
            if microdem.is_void(v):
                continue
            j = round(pixel(c, r)[1]) - shift
            total += 1
            hits += 0 <= j < h and reading.values[j * w + i] == v
        if total and hits * 2 > total and (best is None or hits > best[1]):
            best = (shift, hits, total)
    if best is None or best[0] == 0:
        return ""
    s = best[0]
    return (f"{best[1]} of its {best[2]} elevations read {abs(s)} row{'s' if abs(s) > 1 else ''} "
            f"{'north' if s > 0 else 'south'} of their place")
