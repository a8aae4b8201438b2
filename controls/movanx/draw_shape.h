// One annotation of the drawing layer and how it is drawn with Cairo.
#pragma once

#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

#include <tgl/tgl.h>

struct ShapePoint {
  double x;
  double y;
};

struct DRAW_SHAPE {
  int32_t temporary;               // made while temporary mode was on
  int64_t creation;                // ms of the layer's clock
  int32_t kind;                    // 1 to 26; see shape_kind
  LOGFONTW font;                   // kind 25
  int32_t thickness;               // pen width in video pixels
  uint32_t colour;                 // ARGB
  int32_t x1, y1, x2, y2, x3, y3;  // fitted coordinates
  std::u16string text;             // kind 25
  std::vector<ShapePoint> path;    // kinds 1 to 3, video coordinates
  bool done;
};

namespace shape_kind {
inline constexpr int pan = 0;
inline constexpr int freehand_first = 1;
inline constexpr int freehand_last = 3;
inline constexpr int triangle_first = 22;
inline constexpr int triangle_last = 24;
inline constexpr int text = 25;
inline constexpr int snapshot = 26;
inline bool is_freehand(int kind) { return kind >= freehand_first && kind <= freehand_last; }
}  // namespace shape_kind

// The segments a freehand path is drawn with: lines below 4 points, else Bézier curves through the
// longest 3k + 1 leading points.
std::size_t bezier_point_count(std::size_t points);

// A rectangle of video pixels that holds everything the shape draws, cut to the video.
cairo_rectangle_int_t shape_extent(const DRAW_SHAPE& shape, float sx, float sy, int video_width, int video_height);

// Draws the shape with fitted coordinates scaled by sx, sy into video pixels; a region snapshot
// takes its pixels from the video picture.
void draw_shape(cairo_t* cairo, const DRAW_SHAPE& shape, float sx, float sy, cairo_surface_t* video);
