// The cairo painter over a Bitmap: colours, pens, lines, outlines, fills, fonts and text.
#include "raster/painter.h"

namespace tgl {

// The surface uses the bitmap's own bytes instead of a copy, so the target must outlive the
// painter and must not be reallocated or swapped while the painter exists.
Painter::Painter(Bitmap& target)
    : surface_(cairo_image_surface_create_for_data(target.bytes(), CAIRO_FORMAT_RGB24, target.width(), target.height(),
                                                   target.stride())),
      cairo_(cairo_create(surface_)) {
  cairo_set_antialias(cairo_, CAIRO_ANTIALIAS_GOOD);
}

// The flush makes sure pending drawing has reached the bitmap, which is why callers close the
// painter's scope before they read the pixels.
Painter::~Painter() {
  cairo_destroy(cairo_);
  cairo_surface_flush(surface_);
  cairo_surface_destroy(surface_);
}

void Painter::set_colour(Rgb colour, int alpha) {
  cairo_set_source_rgba(cairo_, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, (alpha & 0xFF) / 255.0);
}

void Painter::set_pen(double width, bool dashed) {
  cairo_set_line_width(cairo_, width);
  if (dashed) {
    const double pattern[] = {3 * width, width};
    cairo_set_dash(cairo_, pattern, 2, 0);
  } else {
    // A dash pattern stays in the context until changed, so a solid pen has to clear the one an
    // earlier call left.
    cairo_set_dash(cairo_, nullptr, 0, 0);
  }
}

void Painter::line(PointF a, PointF b) {
  cairo_move_to(cairo_, a.x, a.y);
  cairo_line_to(cairo_, b.x, b.y);
  cairo_stroke(cairo_);
}

void Painter::polyline(const std::vector<PointF>& points) {
  if (points.empty()) return;
  cairo_move_to(cairo_, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo_, points[i].x, points[i].y);
  cairo_stroke(cairo_);
}

void Painter::closed_outline(const Quad& quad) {
  cairo_move_to(cairo_, quad[0].x, quad[0].y);
  for (int i = 1; i < 4; ++i) cairo_line_to(cairo_, quad[i].x, quad[i].y);
  // Closing the path joins the last corner to the first with a proper line join, not two loose
  // line ends.
  cairo_close_path(cairo_);
  cairo_stroke(cairo_);
}

void Painter::fill_rectangle(double x, double y, double width, double height) {
  cairo_rectangle(cairo_, x, y, width, height);
  cairo_fill(cairo_);
}

void Painter::set_font(cairo_font_face_t* face, double cell_height) {
  // Measured at a large size, where hinted metrics are not rounded to whole pixels.
  constexpr double kProbeSize = 1000.0;
  cairo_set_font_face(cairo_, face);
  cairo_set_font_size(cairo_, kProbeSize);
  cairo_font_extents_t probe;
  cairo_font_extents(cairo_, &probe);
  // Cell height per unit of font size. A face with ascent 900 and descent 300 at size 1000 gives
  // 1.2, so a 24-pixel cell needs size 20. If the face reports no height, the cell height itself
  // serves as the size.
  const double cell = (probe.ascent + probe.descent) / kProbeSize;
  cairo_set_font_size(cairo_, cell > 0 ? cell_height / cell : cell_height);
}

void Painter::set_font_em(cairo_font_face_t* face, double em) {
  cairo_set_font_face(cairo_, face);
  cairo_set_font_size(cairo_, em);
}

// Uses the current font, so it must follow set_font or set_font_em. The width is the advance,
// which includes trailing spaces; the height is the same for any text in that font.
TextExtent Painter::measure(const std::string& utf8) {
  cairo_font_extents_t font;
  cairo_font_extents(cairo_, &font);
  cairo_text_extents_t text;
  cairo_text_extents(cairo_, utf8.c_str(), &text);
  return {text.x_advance, font.ascent + font.descent, font.ascent};
}

void Painter::draw_text(const std::string& utf8, double x, double y) {
  cairo_font_extents_t font;
  cairo_font_extents(cairo_, &font);
  // Cairo places text by its baseline, so the ascent is added to turn the box's top into one.
  cairo_move_to(cairo_, x, y + font.ascent);
  cairo_show_text(cairo_, utf8.c_str());
  cairo_new_path(cairo_);
}

}  // namespace tgl
