// How one annotation is drawn with Cairo.
#include "draw_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <win/text.h>

#include "raster/faces.h"

namespace {

constexpr double dash_length = 3;  // in pen widths, as a dashed pen draws
// In video pixels and not scaled with the pen. shape_extent counts it in its margin, so both uses
// must change together.
constexpr double callout_tail = 20;
constexpr uint32_t snapshot_frame_colour = 0xFFC8C8C8u;

void set_colour(cairo_t* cairo, uint32_t argb) {
  // Cairo wants red, green, blue, alpha from 0 to 1, while the packed value has alpha on top:
  // 0xFFC8C8C8 becomes about 0.784 three times with alpha 1.
  cairo_set_source_rgba(cairo, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// Solid, dashed or dotted by the kind's place in its group of three.
void set_pen(cairo_t* cairo, int kind, int group_first, double width) {
  cairo_set_line_width(cairo, width);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
  // Kind 11 in the group starting at 10 gives 1, dashed; 12 gives 2, dotted. Any other difference
  // is drawn solid.
  const int style = kind - group_first;
  if (style == 1) {
    // A pen 2 wide draws 6 on and 2 off. The butt caps set above keep the strokes from growing
    // into the gaps.
    const double dashes[] = {dash_length * width, width};
    cairo_set_dash(cairo, dashes, 2, 0);
  } else if (style == 2) {
    const double dots[] = {width, width};
    cairo_set_dash(cairo, dots, 2, 0);
  } else {
    cairo_set_dash(cairo, nullptr, 0, 0);
  }
}

// The arrowhead: strokes from (-3, -5) to the tip and on to (3, -5) in pen widths, pointing from
// `from` to `tip`.
void arrow_head(cairo_t* cairo, ShapePoint from, ShapePoint tip, double width) {
  const double angle = std::atan2(tip.y - from.y, tip.x - from.x);
  cairo_save(cairo);
  cairo_translate(cairo, tip.x, tip.y);
  // The head is laid out with its tip at the origin and its strokes towards negative y. Taking a
  // quarter turn off the angle brings the local y axis onto the line's direction, so the strokes
  // trail behind the tip.
  cairo_rotate(cairo, angle - std::numbers::pi / 2);
  cairo_set_dash(cairo, nullptr, 0, 0);
  cairo_move_to(cairo, -3 * width, -5 * width);
  cairo_line_to(cairo, 0, 0);
  cairo_line_to(cairo, 3 * width, -5 * width);
  cairo_restore(cairo);
  cairo_stroke(cairo);
}

void draw_path(cairo_t* cairo, const std::vector<ShapePoint>& points) {
  if (points.empty()) return;
  cairo_move_to(cairo, points[0].x, points[0].y);
  const std::size_t count = bezier_point_count(points.size());
  if (points.size() < 4) {
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo, points[i].x, points[i].y);
  } else {
    // Each curve starts where the last one ended and uses three more points. Of 9 points, 7 are
    // used: i = 1 and i = 4 draw curves, and the last two points are left out.
    for (std::size_t i = 1; i + 3 <= count; i += 3) {
      cairo_curve_to(cairo, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                     points[i + 2].y);
    }
  }
  cairo_stroke(cairo);
}

void draw_text(cairo_t* cairo, const DRAW_SHAPE& shape, float sx, double x, double y) {
  const tgl::FontFace face = tgl::logfont_face(shape.font);
  // lfHeight may carry either sign, and only its size is used. The height follows the horizontal
  // scale and is cut to whole pixels.
  const int height = int(std::abs(shape.font.lfHeight) * sx);
  if (!face || height <= 0 || shape.text.empty()) return;
  const std::string utf8 = win::utf16_to_utf8(shape.text);
  cairo_set_font_face(cairo, face.get());
  cairo_set_font_size(cairo, height);
  cairo_font_extents_t extents;
  // The extents depend on the face and size set just before, so this order matters.
  cairo_font_extents(cairo, &extents);
  // Cairo places text by its baseline, while y is the top of the text; the ascent makes up the
  // difference.
  cairo_move_to(cairo, x, y + extents.ascent);
  cairo_show_text(cairo, utf8.c_str());
}

}  // namespace

cairo_rectangle_int_t shape_extent(const DRAW_SHAPE& shape, float sx, float sy, int video_width, int video_height) {
  // The third point counts for every kind. Where it was left at (0, 0), as drag_points does for
  // shapes other than triangles, the rectangle reaches to the origin.
  double left = std::min({shape.x1 * sx, shape.x2 * sx, shape.x3 * sx});
  double right = std::max({shape.x1 * sx, shape.x2 * sx, shape.x3 * sx});
  double top = std::min({shape.y1 * sy, shape.y2 * sy, shape.y3 * sy});
  double bottom = std::max({shape.y1 * sy, shape.y2 * sy, shape.y3 * sy});
  for (const ShapePoint& point : shape.path) {
    left = std::min(left, point.x);
    right = std::max(right, point.x);
    top = std::min(top, point.y);
    bottom = std::max(bottom, point.y);
  }
  // Pens, arrowheads (5 pen widths) and the callout tail reach beyond the points.
  double margin = std::max(1, shape.thickness) * 6 + callout_tail + 2;
  if (shape.kind == shape_kind::text) {
    const double height = std::abs(shape.font.lfHeight) * sx + 2;
    // The text is not measured but estimated at 1.2 heights per UTF-16 unit. With lfHeight -20 and
    // sx 1 the height is 22, so five units add 132 to the right and 33 below.
    right += height * 1.2 * double(shape.text.size());
    bottom += height * 1.5;
    margin = height;
  }
  // Rounding outwards keeps partly covered pixels. A shape wholly outside the video ends with both
  // edges on the same border, so its width or height is 0.
  const int x0 = std::clamp(int(std::floor(left - margin)), 0, video_width);
  const int y0 = std::clamp(int(std::floor(top - margin)), 0, video_height);
  const int x1 = std::clamp(int(std::ceil(right + margin)), 0, video_width);
  const int y1 = std::clamp(int(std::ceil(bottom + margin)), 0, video_height);
  return {x0, y0, x1 - x0, y1 - y0};
}

std::size_t bezier_point_count(std::size_t points) {
  if (points < 4) return points;
  // Integer division drops the points that do not complete a curve: 4 gives 4, 6 gives 4, 7 gives
  // 7.
  return (points - 1) / 3 * 3 + 1;
}

void draw_shape(cairo_t* cairo, const DRAW_SHAPE& shape, float sx, float sy, cairo_surface_t* video) {
  const int kind = shape.kind;
  // Kind 0, panning, and unknown kinds draw nothing.
  if (kind < 1 || kind > shape_kind::snapshot) return;
  const ShapePoint p1{shape.x1 * sx, shape.y1 * sy};
  const ShapePoint p2{shape.x2 * sx, shape.y2 * sy};
  const ShapePoint p3{shape.x3 * sx, shape.y3 * sy};
  // The box shapes use a top left corner and size in whole pixels, so the direction of the drag
  // does not matter. Lines and triangles keep the scaled points, as arrows depend on their order.
  const double x = std::trunc(std::min(p1.x, p2.x));
  const double y = std::trunc(std::min(p1.y, p2.y));
  const double w = std::trunc(std::abs(p2.x - p1.x));
  const double h = std::trunc(std::abs(p2.y - p1.y));
  const double width = std::max(1, shape.thickness);
  // Paired with the restore at the end, so colour, pen and dashes do not leak into the next shape.
  cairo_save(cairo);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
  set_colour(cairo, shape.colour);
  if (shape_kind::is_freehand(kind)) {
    set_pen(cairo, kind, 1, width);
    // Must follow set_pen, which sets butt caps.
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    if (!shape.path.empty()) {
      draw_path(cairo, shape.path);
    } else {
      cairo_move_to(cairo, p1.x, p1.y);
      cairo_line_to(cairo, p2.x, p2.y);
      cairo_stroke(cairo);
    }
  } else if (kind <= 9) {
    // Kinds 7 to 9 lie 3 to 5 past the group's first, so set_pen makes the arrow shafts solid;
    // only 5 and 6 are dashed and dotted.
    set_pen(cairo, kind, 4, width);
    cairo_move_to(cairo, p1.x, p1.y);
    cairo_line_to(cairo, p2.x, p2.y);
    cairo_stroke(cairo);
    // Kind 7 points at the second point, 8 at the first and 9 at both.
    if (kind == 7 || kind == 9) arrow_head(cairo, p1, p2, width);
    if (kind == 8 || kind == 9) arrow_head(cairo, p2, p1, width);
  } else if (kind <= 12) {
    set_pen(cairo, kind, 10, width);
    cairo_rectangle(cairo, x, y, w, h);
    cairo_stroke(cairo);
  } else if (kind <= 15) {
    set_pen(cairo, kind, 13, width);
    // Runs down the left side and along the bottom, leaving it for the tail. With w = 120 the tail
    // leaves at x + 20, reaches its tip 20 pixels below the left corner and returns at x + 40.
    const ShapePoint callout[] = {
        {x, y},         {x, y + h}, {x + w / 6, y + h}, {x, y + h + callout_tail}, {x + w / 3, y + h},
        {x + w, y + h}, {x + w, y}};
    cairo_move_to(cairo, callout[0].x, callout[0].y);
    for (const ShapePoint& point : callout) cairo_line_to(cairo, point.x, point.y);
    cairo_close_path(cairo);
    cairo_stroke(cairo);
  } else if (kind <= 18) {
    set_pen(cairo, kind, 16, width);
    // Scaling by zero would give Cairo a matrix it cannot invert and put the context into an error
    // state.
    if (w > 0 && h > 0) {
      cairo_save(cairo);
      cairo_translate(cairo, x + w / 2, y + h / 2);
      cairo_scale(cairo, w / 2, h / 2);
      cairo_arc(cairo, 0, 0, 1, 0, 2 * std::numbers::pi);
      // The path survives the restore but the scaling does not, so the stroke has the same
      // thickness all round.
      cairo_restore(cairo);
      cairo_stroke(cairo);
    }
  } else if (kind <= 21) {
    set_pen(cairo, kind, 19, width);
    const double rx = w / 2;
    const double ry = h / 2;
    if (rx > 0 && ry > 0) {
      // t and u are the horizontal distances from the centre at which rays 30 and 60 degrees below
      // the leftward direction meet the ellipse. For a circle of radius 100 they are 86.6 and 50.
      const double t = rx * ry / std::sqrt(rx * rx / 3 + ry * ry);
      const double u = rx * ry / std::sqrt(3 * rx * rx + ry * ry);
      const ShapePoint at150{x + rx - t, y + ry + t / std::sqrt(3.0)};
      const ShapePoint at120{x + rx - u, y + ry + u * std::sqrt(3.0)};
      // Clockwise from 150° through 330°, on screen where y grows downwards.
      cairo_save(cairo);
      cairo_translate(cairo, x + rx, y + ry);
      cairo_scale(cairo, rx, ry);
      // The end angle is written past 360 degrees because cairo_arc runs towards increasing
      // angles. The arc stops at 480, which is 120, and leaves 30 degrees open at the lower left
      // for the tail.
      cairo_arc(cairo, 0, 0, 1, 150 * std::numbers::pi / 180, (150 + 330) * std::numbers::pi / 180);
      cairo_restore(cairo);
      cairo_stroke(cairo);
      cairo_move_to(cairo, at150.x, at150.y);
      // The tail's tip is the lower left corner of the box.
      cairo_line_to(cairo, x, y + 2 * ry);
      cairo_line_to(cairo, at120.x, at120.y);
      cairo_stroke(cairo);
    }
  } else if (kind <= 24) {
    set_pen(cairo, kind, 22, width);
    cairo_move_to(cairo, p1.x, p1.y);
    cairo_line_to(cairo, p2.x, p2.y);
    cairo_line_to(cairo, p3.x, p3.y);
    cairo_close_path(cairo);
    cairo_stroke(cairo);
  } else if (kind == shape_kind::text) {
    draw_text(cairo, shape, sx, p1.x, p1.y);
  } else if (shape.done) {
    // A frozen region: the video picture as it was when the shape was kept.
    if (video != nullptr && w > 0 && h > 0) {
      // With the video placed at the origin, each pixel is copied to its own position; the
      // rectangle only chooses which ones.
      cairo_set_source_surface(cairo, video, 0, 0);
      cairo_rectangle(cairo, x, y, w, h);
      cairo_fill(cairo);
    }
  } else {
    set_colour(cairo, snapshot_frame_colour);
    // Kind 12 in the group of 10 selects dots, 2 pixels wide, whatever pen the shape itself has.
    set_pen(cairo, 12, 10, 2);
    cairo_rectangle(cairo, x, y, w, h);
    cairo_stroke(cairo);
  }
  cairo_restore(cairo);
}
