// Quarter and half turns of a picture, and the copy of a picture into 24-bit frame rows.
#pragma once

#include "raster/bitmap.h"

namespace tgl {

// Turns source by 90 (clockwise), 180 or 270 degrees into dst, which gets the turned size.
void turn(const Bitmap& source, int degrees, Bitmap& dst);

// Copies the width x height part of source from (x, y) into 24-bit rows; black where it leaves the source.
void copy_to_rows24(const Bitmap& source, int x, int y, uint8_t* rows, int width, int height, int stride);

}  // namespace tgl
