// Outlines of every mode, their labels and the two text lines, drawn on the raster back buffer.
#include "raster/overlay.h"

#include <win/text.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "overlay_text.h"

namespace tgl {

namespace {

// Turns point sizes into pixels in draw_text_line: 12 points become 12 * 96 / 72 = 16 pixels.
constexpr double kScreenDpi = 96.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Outline colours are given in the frame's own byte order: the literal values hold for blue-green-red frames.
Rgb outline_colour(int format) { return format == 3 ? Rgb{249, 188, 82} : Rgb{82, 188, 249}; }
// Red and blue trade places for every format but 3, as in outline_colour.
Rgb letter_colour(int format) { return format == 3 ? Rgb{0, 0, 255} : Rgb{255, 0, 0}; }
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kCueGrey{198, 198, 198};

// The casts keep the low byte of each channel. Only format 0 swaps red and blue here; other
// formats take the colour as given.
Rgb text_colour(const TGL_TEXT& text, int format) {
  const Rgb colour{uint8_t(text.red), uint8_t(text.green), uint8_t(text.blue)};
  return format == 0 ? Rgb{colour.blue, colour.green, colour.red} : colour;
}

Quad placed_outline(const RasterScene& scene, const TGL_OUTLINE& outline) {
  return outline_in_pixels(outline, scene.zoomed_width, scene.zoomed_height, scene.offset_x, scene.offset_y);
}

// Leaves its font and colour set on the painter, so a caller that draws on must set its own again.
void draw_label_text(Painter& painter, cairo_font_face_t* face, double cell, const std::string& text, double x,
                     double y, Rgb colour) {
  painter.set_font(face, cell);
  painter.set_colour(colour);
  painter.draw_text(text, x, y);
}

// Treats the outline as an upright rectangle built from p0, p1 and p2; p3 is not used. The frame
// and its handle bars come first, then the label in the top right corner, unless tag is 0.
void draw_handles_mode(Painter& painter, cairo_font_face_t* face, const RasterScene& scene, const Quad& q, int tag) {
  const Rgb orange = outline_colour(scene.frame_format);
  const auto [p0, p1, p2, p3] = q;
  painter.set_colour(orange);
  painter.set_pen(2);
  cairo_rectangle(painter.cairo(), p0.x, p0.y, p1.x - p0.x, p2.y - p1.y);
  cairo_stroke(painter.cairo());
  for (const BarRect& bar : handle_bars(p0.x, p0.y, p1.x, p0.y + (p2.y - p1.y))) {
    painter.fill_rectangle(bar.x, bar.y, bar.width, bar.height);
  }
  if (tag == 0) return;
  const std::string digits = std::to_string(tag);
  // Each digit gets 22 pixels. For one digit the orange plate runs from p1.x - 52 to p1.x - 10 and
  // the white field from p1.x - 50 to p1.x - 32, which leaves orange on the right for the cross
  // drawn last.
  const double label = 22.0 * double(digits.size());
  painter.fill_rectangle(p1.x - label - 30, p1.y + 10, label + 20, 20);
  painter.set_colour(kWhite);
  painter.fill_rectangle(p1.x - label - 28, p1.y + 12, label - 4, 16);
  painter.set_font(face, 23);
  // Needs the font set just above, since measure works with the painter's current font.
  const TextExtent extent = painter.measure(digits);
  draw_label_text(painter, face, 23, digits, p1.x - label - 28 + (label - extent.width) / 2,
                  p1.y + 12 + (18 - extent.height) / 2, orange);
  painter.set_colour(kWhite);
  painter.line({p1.x - 27, p1.y + 13}, {p1.x - 13, p1.y + 27});
  painter.line({p1.x - 13, p1.y + 13}, {p1.x - 27, p1.y + 27});
}

void draw_curved_page_mode(Painter& painter, const RasterScene& scene, const Quad& q) {
  const auto [p0, p1, p2, p3] = q;
  painter.set_colour(outline_colour(scene.frame_format));
  painter.set_pen(2);
  painter.line(p0, p1);
  painter.line(p1, p2);
  painter.line(p0, p3);
  // The fold lies three quarters of the way down: with p0.y at 100 and a height of 200 it is drawn
  // at 250. The bottom edge from p2 to p3 is left open.
  const float fold = p0.y + 3 * (p2.y - p1.y) / 4;
  painter.line({p0.x, fold}, {p1.x, fold});
}

void draw_book_mode(Painter& painter, cairo_font_face_t* face, const RasterScene& scene, const Quad& q) {
  const auto [p0, p1, p2, p3] = q;
  const Rgb orange = outline_colour(scene.frame_format);
  const float mid = p0.x + (p1.x - p0.x) / 2;
  // A translucent band 40 pixels wide, centred on the middle line, lets the picture show through
  // at 80/255 opacity. The dashed middle line follows at full opacity.
  painter.set_colour(orange, 80);
  painter.fill_rectangle(mid - 20, p0.y, 40, p2.y - p1.y);
  painter.set_colour(orange);
  painter.set_pen(2, true);
  painter.line({mid, p0.y}, {mid, p2.y});
  // Mode 4 has only the band and the middle line. The cues of the other modes are drawn with the
  // dashed pen still set above.
  if (scene.outline_mode != 4) {
    const BookCues cues = book_cues(q);
    painter.set_colour(kCueGrey);
    for (const auto& curve : cues.curves) painter.polyline(curve);
    painter.line(cues.left_edge[0], cues.left_edge[1]);
    painter.line(cues.right_edge[0], cues.right_edge[1]);
  }
  // Moves up about half of the 25-pixel letter cell, so the letters sit near mid-height. On a page
  // spread from x 0 to 400, L starts at 100 and R at 300. Mode 6 shows both letters, 7 only L, 8
  // only R and 3 neither.
  const float letter_y = p0.y + (p2.y - p1.y) / 2 - 12;
  const float quarter = (p1.x - p0.x) / 4;
  const Rgb blue = letter_colour(scene.frame_format);
  if (scene.outline_mode == 6 || scene.outline_mode == 7)
    draw_label_text(painter, face, 25, "L", p0.x + quarter, letter_y, blue);
  if (scene.outline_mode == 6 || scene.outline_mode == 8) {
    draw_label_text(painter, face, 25, "R", p0.x + (p1.x - p0.x) / 2 + quarter, letter_y, blue);
  }
}

// The area text 1 follows: the one drawn outline, else the displayed picture.
Quad text_reference(const RasterScene& scene, bool follow_outline) {
  if (follow_outline) {
    Quad q = placed_outline(scene, scene.outlines[0]);
    // Mode 2 outlines are placed on the picture before it turns, so a quarter turn needs x and y
    // traded. That reverses the corner order, and swapping corners 1 and 3 restores it: (10,20),
    // (110,20), (110,70), (10,70) becomes (20,10), (70,10), (70,110), (20,110).
    if (scene.outline_mode == 2 && (scene.rotation == 90 || scene.rotation == 270)) {
      for (PointF& p : q) p = {p.y, p.x};
      std::swap(q[1], q[3]);
    }
    return q;
  }
  const float l = float(scene.offset_x), t = float(scene.offset_y);
  const float r = l + float(scene.zoomed_width), b = t + float(scene.zoomed_height);
  return {PointF{l, t}, PointF{r, t}, PointF{r, b}, PointF{l, b}};
}

void draw_text_line(Painter& painter, cairo_font_face_t* face, const TGL_TEXT& text, double size, const Quad& q,
                    bool follow_slope, int format) {
  const std::string drawn = win::utf16_to_utf8(compose_overlay_text(text));
  const double cell = size * kScreenDpi / 72.0;
  // Returns before any font is set or state saved, so an empty text or a size of zero or less
  // draws nothing.
  if (drawn.empty() || cell <= 0) return;
  painter.set_font(face, cell);
  const TextExtent extent = painter.measure(drawn);
  const auto [p0, p1, p2, p3] = q;
  PointF box;
  PointF pivot;
  // Positions 0 to 3 put the text box inside the top left, top right, bottom left and bottom right
  // corners; any other value centres it. At position 1, a corner at x 400 and a text 120 wide give
  // a box starting at 280. The corner is also the pivot, so the text stays attached to it when it
  // slopes.
  switch (text.pos) {
    case 0: box = pivot = p0; break;
    case 1:
      box = {float(p1.x - extent.width), p1.y};
      pivot = p1;
      break;
    case 2:
      box = {p3.x, float(p3.y - extent.height)};
      pivot = p3;
      break;
    case 3:
      box = {float(p2.x - extent.width), float(p2.y - extent.height)};
      pivot = p2;
      break;
    default:
      box = {float(p0.x + (p1.x - p0.x - extent.width) / 2), float(p0.y + (p2.y - p1.y - extent.height) / 2)};
      pivot = box;
      break;
  }
  cairo_t* cr = painter.cairo();
  cairo_save(cr);
  // Device = angle turn (about the box centre) of the slope turn (about the pivot) of the text.
  const double cx = box.x + extent.width / 2, cy = box.y + extent.height / 2;
  // Cairo applies the transform added last to the coordinates first, so the slope turn must be
  // added after the angle turn to act before it.
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, text.angle * kRadiansPerDegree);
  cairo_translate(cr, -cx, -cy);
  if (follow_slope) {
    const bool bottom_edge = text.pos == 2 || text.pos == 3;
    // Text at a bottom corner follows the bottom edge; every other position, the centred one
    // included, follows the top edge.
    const double slope = bottom_edge ? edge_slope_degrees(p3, p2) : edge_slope_degrees(p0, p1);
    cairo_translate(cr, pivot.x, pivot.y);
    cairo_rotate(cr, slope * kRadiansPerDegree);
    cairo_translate(cr, -pivot.x, -pivot.y);
  }
  painter.set_colour(text_colour(text, format), text.alpha);
  painter.draw_text(drawn, box.x, box.y);
  cairo_restore(cr);
}

}  // namespace

void draw_turning_outlines(Painter& painter, const RasterScene& scene, int ox, int oy) {
  if (scene.outline_mode != 2 || scene.outlines == nullptr) return;
  painter.set_colour(outline_colour(scene.frame_format));
  painter.set_pen(2);
  for (int i = 0; i < drawn_outline_count(2, scene.outline_count); ++i) {
    // The crop starts at (ox, oy) in the zoomed picture, so the picture's own origin lies at (-ox,
    // -oy) in the buffer. Drawing here, before the turn, lets the edges rotate together with the
    // pixels.
    painter.closed_outline(outline_in_pixels(scene.outlines[i], scene.zoomed_width, scene.zoomed_height, -ox, -oy));
  }
}

void draw_overlays(Painter& painter, cairo_font_face_t* face, const RasterScene& scene, const TGL_TEXT* text1,
                   const TGL_TEXT* text2) {
  // Also counts mode 2 outlines, which the switch below leaves undrawn because they are already in
  // the buffer. A single one can thus still be the reference for text 1.
  const int drawn = scene.outlines == nullptr ? 0 : drawn_outline_count(scene.outline_mode, scene.outline_count);
  for (int i = 0; i < drawn; ++i) {
    const Quad q = placed_outline(scene, scene.outlines[i]);
    switch (scene.outline_mode) {
      case 1: draw_handles_mode(painter, face, scene, q, scene.outlines[i].tag); break;
      case 5: draw_curved_page_mode(painter, scene, q); break;
      case 3:
      case 4:
      case 6:
      case 7:
      case 8: draw_book_mode(painter, face, scene, q); break;
      default: break;
    }
  }
  if (is_drawn(text1)) {
    // Text 1 grows and shrinks with the displayed picture: size 20 at zoom 200 with an 800-pixel
    // window and a 1600-pixel frame gives 2 * 20 * 800 / 1600 = 20 points. The size is cut to
    // whole points, and a result below 1 draws nothing.
    const double size = scene.zoom / 100.0 * text1->size * scene.window_width / scene.frame_width;
    draw_text_line(painter, face, *text1, double(int(size)), text_reference(scene, drawn == 1), true,
                   scene.frame_format);
  }
  if (is_drawn(text2)) {
    // Text 2 keeps its own size at any zoom and is placed on the whole picture, with no slope.
    draw_text_line(painter, face, *text2, text2->size, text_reference(scene, false), false, scene.frame_format);
  }
}

}  // namespace tgl
