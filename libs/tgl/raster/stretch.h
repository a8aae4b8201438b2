// Area-averaging stretch of a picture (the halftone stretch of the preview), in fixed point.
#pragma once

#include "raster/bitmap.h"

namespace tgl {

// Fills dst with the part [ox, ox + dst width) x [oy, oy + dst height) of the source stretched to
// zoomed_width x zoomed_height; what lies outside the stretched picture is black. Only that part is
// computed, so a large zoom costs no more than a small one.
void stretch_window(const PixelRows& source, int zoomed_width, int zoomed_height, int ox, int oy, Bitmap& dst);

// Stretches the whole source over the whole of dst.
void stretch_whole(const PixelRows& source, Bitmap& dst);

}  // namespace tgl
