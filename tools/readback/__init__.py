"""Reading converted USGS DEM files back through other programs' readers
and comparing what they read with the MicroDem grid that went in."""
