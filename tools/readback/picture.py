"""A shaded-relief picture of a grid as a reader read it: GDAL's hillshade
of the reader's raster, voids in one plain colour, the nodes of misplaced
elevations in red. Small grids are enlarged and large ones shrunk, by whole
factors, so that the picture is neither a speck nor a giant."""

import numpy

VOID_COLOUR = (40, 110, 200)  # blue
MISPLACED_COLOUR = (255, 0, 0)  # red
SMALLEST_SIDE = 480  # pixels: a smaller grid is enlarged by a whole factor up to this
LARGEST_SIDE = 2000  # pixels: a larger grid is shrunk by a whole factor down to this


class PictureError(Exception):
    pass


def gdal_or_error():
    try:
        from osgeo import gdal
    except ImportError:
        raise PictureError("the picture needs GDAL's Python bindings: apt-get install python3-gdal")
    return gdal


def scale_of(width, height):
    """(enlarged, shrunk): pixels per elevation and elevations per pixel, one of them 1."""
    longest = max(width, height)
    if longest * 2 <= SMALLEST_SIDE:
        return SMALLEST_SIDE // longest, 1
    if longest > LARGEST_SIDE:
        return 1, -(-longest // LARGEST_SIDE)
    return 1, 1


def _any_in_blocks(mask, k):
    """Whether each k x k block of mask holds a True; blocks at the edges may be smaller."""
    h, w = mask.shape
    padded = numpy.zeros((-(-h // k) * k, -(-w // k) * k), dtype=bool)
    padded[:h, :w] = mask
    return padded.reshape(padded.shape[0] // k, k, padded.shape[1] // k, k).any(axis=(1, 3))


def shaded_relief(reading, nodata):
    """GDAL's hillshade of the reader's raster, 0 to 255 a node."""
    gdal = gdal_or_error()
    int16 = reading.values.dtype == numpy.int16
    raster = gdal.GetDriverByName("MEM").Create("", reading.width, reading.height, 1,
                                                gdal.GDT_Int16 if int16 else gdal.GDT_Float64)
    raster.SetGeoTransform(reading.geotransform)
    band = raster.GetRasterBand(1)
    band.SetNoDataValue(nodata)
    band.WriteArray(reading.values)
    shade = gdal.DEMProcessing("", raster, "hillshade", format="MEM", computeEdges=True)
    if shade is None:
        raise PictureError("GDAL's hillshade failed: " + gdal.GetLastErrorMsg())
    return shade.GetRasterBand(1).ReadAsArray()


def write(path, reading, nodata, misplaced_cells=None, dx=None, dy=None):
    """Writes the picture as a PNG file; the line that describes it.
    nodata: the value that marks a void in the raster; misplaced_cells: the
    raster's shape, True at the nodes of misplaced elevations, or None."""
    gdal = gdal_or_error()
    w, h = reading.width, reading.height
    if not (w and h):
        raise PictureError(f"the reader read {w} x {h} nodes: no picture")
    voids = reading.values == nodata
    misplaced = misplaced_cells if misplaced_cells is not None else numpy.zeros((h, w), dtype=bool)
    marked = int(numpy.count_nonzero(misplaced))
    shade = shaded_relief(reading, nodata)
    enlarged, shrunk = scale_of(w, h)
    if shrunk > 1:
        shade = shade[::shrunk, ::shrunk]
        voids = _any_in_blocks(voids, shrunk)
        misplaced = _any_in_blocks(misplaced, shrunk)
    rgb = numpy.repeat(shade[:, :, None], 3, axis=2)
    rgb[voids] = VOID_COLOUR
    rgb[misplaced] = MISPLACED_COLOUR
    if enlarged > 1:
        rgb = rgb.repeat(enlarged, axis=0).repeat(enlarged, axis=1)

    height, width = rgb.shape[:2]
    picture = gdal.GetDriverByName("MEM").Create("", width, height, 3, gdal.GDT_Byte)
    for b in range(3):
        picture.GetRasterBand(b + 1).WriteArray(rgb[:, :, b])
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    try:
        written = gdal.GetDriverByName("PNG").CreateCopy(path, picture)
        if written is None:
            raise PictureError(f"cannot write {path}: {gdal.GetLastErrorMsg()}")
        written = None
    finally:
        gdal.PopErrorHandler()
    dx = dx if dx is not None else reading.geotransform[1]
    dy = dy if dy is not None else -reading.geotransform[5]
    if enlarged > 1:
        scale = f"{enlarged} x {enlarged} pixels an elevation, a pixel {_metres(dx / enlarged)} x {_metres(dy / enlarged)} m"
    elif shrunk > 1:
        scale = f"a pixel {shrunk} x {shrunk} elevations, {_metres(dx * shrunk)} x {_metres(dy * shrunk)} m"
    else:
        scale = f"a pixel an elevation, {_metres(dx)} x {_metres(dy)} m"
    return (f"picture {path}: {width} x {height} pixels, {scale}; shaded relief, north up, "
            f"voids blue, misplaced elevations red ({marked} marked)")


def _metres(v):
    return f"{v:.0f}" if float(v).is_integer() else f"{v:g}"
