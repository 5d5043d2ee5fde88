# fuzz targets (see below)
