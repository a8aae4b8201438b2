// Vector drawing on a Bitmap through cairo: pens, dashes, translucent fills and text.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "outline_geometry.h"
#include "raster/bitmap.h"

namespace tgl {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The size of a measured text line: width, cell height and the baseline's distance from the top.
struct TextExtent {
  double width = 0;
  double height = 0;
  double ascent = 0;
};

class Painter {
 public:
  explicit Painter(Bitmap& target);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  cairo_t* cairo() const { return cairo_; }

  void set_colour(Rgb colour, int alpha = 255);
  // A pen of the given width; dashed pens draw three widths on, one off.
  void set_pen(double width, bool dashed = false);
  void line(PointF a, PointF b);
  void polyline(const std::vector<PointF>& points);
  void closed_outline(const Quad& quad);
  void fill_rectangle(double x, double y, double width, double height);

  // Text in a face whose cell (ascent plus descent) is cell_height pixels.
  void set_font(cairo_font_face_t* face, double cell_height);
  // Text whose em square is em pixels.
  void set_font_em(cairo_font_face_t* face, double em);
  TextExtent measure(const std::string& utf8);
  // Draws a measured line with its box's top left corner at (x, y).
  void draw_text(const std::string& utf8, double x, double y);

 private:
  cairo_surface_t* surface_;
  cairo_t* cairo_;
};

}  // namespace tgl
