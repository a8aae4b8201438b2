// Quarter and half turns of a picture, and copies between the 32-bit pictures and 24-bit frame rows.
#pragma once

#include "raster/bitmap.h"

namespace tgl {

// Turns source by 90 (clockwise), 180 or 270 degrees into dst, which gets the turned size.
void turn(const Bitmap& source, int degrees, Bitmap& dst);

X
void copy_to_rows24(const Bitmap& source, int x, int y, uint8_t* rows, int width, int height, int stride);

}  // namespace tgl
