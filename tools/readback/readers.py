"""Three readers of USGS DEM files, each giving a Reading: what it read,
in one shape, for the comparison in compare.py.

- GDAL through Debian's Python bindings (python3-gdal).
- GDAL 3.8.4 compiled to WebAssembly, the npm package gdal3.js 2.8.1, run
  under node by gdal3js_read.js.
- VTK's vtkDEMReader (python3-vtk9), a parser of its own.
"""

import importlib
import json
import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field

GDAL3JS_VERSION = "2.8.1"

# USGS horizontal datum codes by the datum names GDAL gives them.
DATUM_CODES = {
    "North American Datum 1927": 1,
    "World Geodetic System 1972": 2,
    "World Geodetic System 1984": 3,
    "North American Datum 1983": 4,
}


class ReaderMissing(Exception):
    """The reader is not installed."""


class ReaderRefuses(Exception):
    """The reader is installed but known not to read this file."""


class ReaderFailed(Exception):
    """The reader ran but gave nothing to compare."""


@dataclass
class Reading:
    reader: str
    width: int
    height: int
    # GDAL's geotransform: x = g[0] + (column + 0.5) * g[1] + ..., for the
    # node of each pixel (the file's pixels are points).
    geotransform: tuple
    values: object  # a numpy array, height x width: values[row from the north, column from the west]
    nodata: object = None  # None: the reader has no nodata
    zone: object = None
    datum_name: object = None
    datum_code: object = None
    messages: list = field(default_factory=list)  # errors and warnings the reader gave
    # False when the reader places every profile from the grid's first row,
    # whatever the profile's starting y.
    places_profiles_by_y: bool = True
    reads_datum: bool = True
    reads_nodata: bool = True


def srs_from_wkt(wkt):
    """UTM zone (negative in the south) and datum name of a WKT2 text."""
    zone = None
    m = re.search(r'UTM zone (\d+)([NS])', wkt or "")
    if m:
        zone = int(m.group(1)) * (1 if m.group(2) == "N" else -1)
    m = re.search(r'DATUM\["([^"]+)"', wkt or "")
    name = m.group(1) if m else None
    return zone, name, DATUM_CODES.get(name)


def read_gdal(path):
    import numpy
    try:
        from osgeo import gdal, osr
    except ImportError:
        raise ReaderMissing("GDAL's Python bindings are missing: apt-get install python3-gdal")
    messages = []

    def handler(level, number, text):
        if level >= gdal.CE_Warning:
            kind = "warning" if level == gdal.CE_Warning else "error"
            messages.append(f"{kind} {number}: {text.strip()}")

    gdal.PushErrorHandler(handler)
    try:
        ds = gdal.Open(path)
        if ds is None:
            raise ReaderFailed("GDAL cannot open the file: " + "; ".join(messages))
        band = ds.GetRasterBand(1)
        width, height = ds.RasterXSize, ds.RasterYSize
        # A whole band at a time: int16 as GDAL holds it, else as reals.
        dtype = numpy.int16 if band.DataType == gdal.GDT_Int16 else numpy.float64
        buf_type = gdal.GDT_Int16 if dtype is numpy.int16 else gdal.GDT_Float64
        raw = band.ReadRaster(0, 0, width, height, buf_type=buf_type)
        if raw is None:
            raise ReaderFailed("GDAL cannot read the band: " + "; ".join(messages))
        values = numpy.frombuffer(raw, dtype=dtype).reshape(height, width)
        wkt = ""
        if ds.GetProjection():
            wkt = osr.SpatialReference(wkt=ds.GetProjection()).ExportToWkt(["FORMAT=WKT2_2018"])
        zone, name, code = srs_from_wkt(wkt)
        reading = Reading(reader=f"GDAL {gdal.__version__}, driver {ds.GetDriver().ShortName}",
                          width=width, height=height, geotransform=tuple(ds.GetGeoTransform()),
                          values=values, nodata=band.GetNoDataValue(), zone=zone, datum_name=name,
                          datum_code=code, messages=messages)
        ds = None
        return reading
    finally:
        gdal.PopErrorHandler()


def gdal3js_installed(modules_dir):
    package = os.path.join(modules_dir, "node_modules", "gdal3.js", "package.json")
    try:
        with open(package) as f:
            return json.load(f).get("version") == GDAL3JS_VERSION
    except (OSError, ValueError):
        return False


def read_gdal3js(path, modules_dir):
    import numpy
    node = shutil.which("node")
    if node is None:
        raise ReaderMissing("node is missing: apt-get install nodejs npm")
    if not gdal3js_installed(modules_dir):
        raise ReaderMissing(f"gdal3.js {GDAL3JS_VERSION} is not installed in {modules_dir}: "
                            f"npm install --prefix {modules_dir} gdal3.js@{GDAL3JS_VERSION}")
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gdal3js_read.js")
    with tempfile.TemporaryDirectory(prefix="gdal3js-") as work:
        raw_path = os.path.join(work, "values.raw")
        run = subprocess.run([node, script, os.path.abspath(modules_dir), os.path.abspath(path), raw_path],
                             capture_output=True, text=True, timeout=600)
        if run.returncode != 0:
            raise ReaderFailed(f"the gdal3.js script failed (status {run.returncode}): {run.stderr.strip()}")
        info = json.loads(run.stdout)
        # The WebAssembly build prints GDAL's errors and warnings on stderr.
        messages = [line.strip() for line in run.stderr.splitlines()
                    if line.strip() and line.strip() != "gdal stderr:"]
        messages += [str(e) for e in info.get("errors", [])]
        if info.get("values") is None:
            raise ReaderFailed("gdal3.js cannot read the file: " + "; ".join(messages))
        # ENVI byte order 0 is little-endian, 1 big-endian.
        order = "<" if info.get("byteOrder") == 0 else ">"
        dtype = numpy.dtype(order + ("i2" if info["values"] == "Int16" else "f8"))
        width, height = info["size"]
        values = numpy.fromfile(raw_path, dtype=dtype).astype(dtype.newbyteorder("=")).reshape(height, width)
    zone, name, code = srs_from_wkt(info.get("wkt"))
    return Reading(reader=f"GDAL {info.get('gdalVersion', '3.8.4')} (gdal3.js {GDAL3JS_VERSION}), "
                          f"driver {info.get('driver')}",
                   width=width, height=height, geotransform=tuple(info["geoTransform"]),
                   values=values, nodata=info.get("noData"), zone=zone, datum_name=name, datum_code=code,
                   messages=messages)


# vtkDEMReader divides by (profiles / 100) and so fails on fewer profiles.
VTK_FEWEST_PROFILES = 100


def profiles_in(path):
    """The number of profiles that the Type A record gives (columns 859-864)."""
    with open(path, "rb") as f:
        record = f.read(864)
    try:
        return int(record[858:864])
    except ValueError:
        return None


def read_vtk(path, columns):
    """columns: the input grid's, which decides whether VTK can read the file."""
    try:
        from vtkmodules.vtkIOImage import vtkDEMReader
        from vtkmodules.vtkCommonCore import vtkOutputWindow, vtkStringOutputWindow, vtkVersion
        from vtkmodules.util.numpy_support import vtk_to_numpy
    except ImportError:
        raise ReaderMissing("VTK's Python bindings are missing: apt-get install python3-vtk9")
    if columns < VTK_FEWEST_PROFILES:
        raise ReaderRefuses(f"vtkDEMReader divides by zero on files of fewer than {VTK_FEWEST_PROFILES} "
                            f"profiles (this grid has {columns} columns): not read")
    profiles = profiles_in(path)
    if profiles != columns:
        raise ReaderFailed(f"the Type A record gives {profiles} profiles for a grid of {columns} columns")
    # VTK's errors and warnings go to its output window: catch them in a string.
    window = vtkStringOutputWindow()
    vtkOutputWindow.SetInstance(window)
    reader = vtkDEMReader()
    reader.SetFileName(path)
    reader.Update()
    messages = [line.strip() for line in window.GetOutput().splitlines() if line.strip()]
    image = reader.GetOutput()
    width, height, _ = image.GetDimensions()
    ox, oy, _ = image.GetOrigin()
    sx, sy, _ = image.GetSpacing()
    scalars = image.GetPointData().GetScalars()
    if scalars is None:
        raise ReaderFailed("vtkDEMReader gave no elevations")
    # VTK's points go from the south-west, x fastest; turn them north-up.
    values = vtk_to_numpy(scalars).reshape(height, width)[::-1]  # a view that keeps VTK's array alive
    top = oy + (height - 1) * sy
    return Reading(reader=f"VTK {vtkVersion.GetVTKVersion()}, vtkDEMReader", width=width, height=height,
                   geotransform=(ox - sx / 2, sx, 0.0, top + sy / 2, 0.0, -sy), values=values,
                   zone=reader.GetGroundZone(), messages=messages, places_profiles_by_y=False,
                   reads_datum=False, reads_nodata=False)


READERS = ("gdal", "gdal3.js", "vtk")


def preload(reader):
    """Imports what the reader needs, if it is there: slow imports that can
    run while the file to read is still being written."""
    modules = {"gdal": ["numpy", "osgeo.gdal", "osgeo.osr"], "gdal3.js": ["numpy"],
               "vtk": ["numpy", "vtkmodules.vtkIOImage", "vtkmodules.util.numpy_support"]}
    for name in modules.get(reader, []):
        try:
            importlib.import_module(name)
        except ImportError:
            pass  # read() says what is missing


def read(reader, path, columns, gdal3js_dir=None):
    """columns: the input grid's number of columns."""
    if reader == "gdal":
        return read_gdal(path)
    if reader == "gdal3.js":
        return read_gdal3js(path, gdal3js_dir)
    if reader == "vtk":
        return read_vtk(path, columns)
    raise ValueError(reader)
