// Outlines and text lines drawn on the raster renderer's back buffer.
#pragma once

#include <tgl/tgl.h>

#include "outline_geometry.h"
#include "raster/painter.h"

namespace tgl {

// Where the zoomed picture lies in a back buffer, and what the overlays need to know of it.
struct RasterScene {
  int window_width = 0;   // W of the window record
  int zoom = 100;         // percent, already clamped
  int zoomed_width = 0;   // Sw
  int zoomed_height = 0;  // Sh
  int offset_x = 0;       // top left of the displayed picture in the back buffer
  int offset_y = 0;
  int rotation = 0;  // 0, 90, 180 or 270
  int frame_format = 3;
  int frame_width = 1;
  int outline_mode = 0;
  int outline_count = 0;
  const TGL_OUTLINE* outlines = nullptr;
};

// Mode 2 edges on the picture before it turns; (ox, oy) is the back buffer's origin in the zoomed picture.
void draw_turning_outlines(Painter& painter, const RasterScene& scene, int ox, int oy);
// Every other outline mode, then text 1 and text 2, on the turned back buffer.
void draw_overlays(Painter& painter, cairo_font_face_t* face, const RasterScene& scene, const TGL_TEXT* text1,
                   const TGL_TEXT* text2);

}  // namespace tgl
