// Page outlines, corner handles, book cues and page letters drawn with OpenGL lines and fills.
#include "gl/overlay.h"

#include <GL/glew.h>

#include <memory>
#include <string>

#include "gl/glyph_atlas.h"

namespace tgl {

namespace {

struct Colour {
  uint8_t r, g, b, a;
};
constexpr Colour kOrange{249, 188, 82, 255};
// The low alpha lets the page show through the band; it takes effect only with the blending that
// begin_lines turns on.
constexpr Colour kBand{249, 188, 82, 80};
constexpr Colour kWhite{255, 255, 255, 255};
constexpr Colour kCueGrey{198, 198, 198, 255};
constexpr Colour kYellow{255, 255, 0, 255};
constexpr Colour kRed{255, 0, 0, 255};
// With a repeat factor of 1 this gives four pixels drawn and four left out.
constexpr uint16_t kDashPattern = 0x0F0F;

// Sets the state for the fills as well as the lines. It stays in force until the next call, so
// helpers can change just the colour in between. Texturing must be off, or the bound texture would
// colour the shapes.
void begin_lines(Colour colour, bool dashed) {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(2.0f);
  if (dashed) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, kDashPattern);
  } else {
    // Needed because a dashed call before this one leaves the pattern switched on.
    glDisable(GL_LINE_STIPPLE);
  }
  glColor4ub(colour.r, colour.g, colour.b, colour.a);
}

void line(PointF a, PointF b) {
  glBegin(GL_LINES);
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, b.y);
  glEnd();
}

void strip(const std::vector<PointF>& points) {
  glBegin(GL_LINE_STRIP);
  for (const PointF& p : points) glVertex2f(p.x, p.y);
  glEnd();
}

void filled_rectangle(double x, double y, double width, double height) { glRectd(x, y, x + width, y + height); }

// A label drawn through an atlas made for it and released at once.
void draw_label(const std::optional<FontFile>& font, const std::u16string& text, int size, Colour colour, int left,
                int top, int right, int bottom, int atlas_width, int atlas_height) {
  // Without a font, or when the atlas fails, only the text is missing; the shapes around it are
  // still drawn.
  if (!font) return;
  std::unique_ptr<GlyphAtlas> atlas;
  if (GlyphAtlas::create(*font, atlas_width, atlas_height, atlas) != 0) return;
  TGL_TEXT record{};
  record.inUse = 1;
  record.size = size;
  record.left = left;
  record.top = top;
  record.right = right;
  record.bottom = bottom;
  // At most 127 characters are taken. copy writes no end mark, so a shorter text ends because the
  // record was zeroed.
  text.copy(record.text, 127);
  record.red = colour.r;
  record.green = colour.g;
  record.blue = colour.b;
  record.alpha = colour.a;
  atlas->draw_in_box(record);
}

// Handles sit on the upright box around the corners, so on a slanted quad they need not touch the
// outline itself.
void draw_handles(const Quad& q, int tag, const std::optional<FontFile>& font) {
  float min_x = q[0].x, max_x = q[0].x, min_y = q[0].y, max_y = q[0].y;
  for (const PointF& p : q) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  begin_lines(kOrange, false);
  for (const BarRect& bar : handle_bars(min_x, min_y, max_x, max_y))
    filled_rectangle(bar.x, bar.y, bar.width, bar.height);
  if (tag == 0) return;
  const std::string digits = std::to_string(tag);
  // Allows 20 pixels a digit. Tag 12 gives 40, so the orange box runs from x - 70 to x - 10 and
  // the white field inside it from x - 68 to x - 32, leaving the right end for the cross.
  const int label = 20 * int(digits.size());
  const int x = int(max_x), y = int(min_y);
  filled_rectangle(x - label - 30, y + 10, label + 20, 20);
  glColor4ub(kWhite.r, kWhite.g, kWhite.b, kWhite.a);
  filled_rectangle(x - label - 28, y + 12, label - 4, 16);
  // The cross is drawn in the white still set for the field.
  line({float(x - 27), float(y + 13)}, {float(x - 13), float(y + 27)});
  line({float(x - 13), float(y + 13)}, {float(x - 27), float(y + 27)});
  // Digits are plain ASCII, so widening each char gives valid UTF-16. The box from y + 20 to y +
  // 35 puts the baseline at y + 27, just inside the white field that ends at y + 28.
  draw_label(font, std::u16string(digits.begin(), digits.end()), 17, kOrange, x - label - 30, y + 20, x - 28, y + 35,
             label, 20);
}

void draw_book(const Quad& q, int mode) {
  const auto [p0, p1, p2, p3] = q;
  begin_lines(kBand, false);
  // Centred on the middle of the top edge: corners at x 100 and 500 give a band from 280 to 320.
  // It goes first so that the dashed middle line lies on top.
  filled_rectangle(p0.x + (p1.x - p0.x) / 2 - 20, p0.y, 40, p3.y - p0.y);
  begin_lines(kOrange, true);
  line({p0.x + (p1.x - p0.x) / 2, p0.y}, {p3.x + (p2.x - p3.x) / 2, p2.y});
  // Mode 4 ends with the middle line; the other book modes go on to the page curves and side
  // edges.
  if (mode == 4) return;
  const BookCues cues = book_cues(q);
  begin_lines(kCueGrey, true);
  for (const auto& curve : cues.curves) strip(curve);
  line(cues.left_edge[0], cues.left_edge[1]);
  line(cues.right_edge[0], cues.right_edge[1]);
}

void draw_curved_page(const Quad& q) {
  const CurvedPageMarks marks = curved_page_marks(q);
  begin_lines(kYellow, false);
  for (const auto& curve : marks.curves) strip(curve);
  line(marks.top_line[0], marks.top_line[1]);
  // Only the colour changes here; width, smoothing and the solid style carry over from
  // begin_lines.
  glColor4ub(kRed.r, kRed.g, kRed.b, kRed.a);
  line(marks.fold_line[0], marks.fold_line[1]);
}

}  // namespace

// Modes 1 and 2 share the closed outline and mode 1 adds handles and tag. An unknown mode draws
// nothing.
void draw_gl_outline(const Quad& quad, int tag, int mode, const std::optional<FontFile>& label_font) {
  switch (mode) {
    case 1:
    case 2:
      begin_lines(kOrange, false);
      glBegin(GL_LINE_LOOP);
      for (const PointF& p : quad) glVertex2f(p.x, p.y);
      glEnd();
      if (mode == 1) draw_handles(quad, tag, label_font);
      break;
    case 3:
    case 4:
    case 6:
    case 7:
    case 8: draw_book(quad, mode); break;
    case 5: draw_curved_page(quad); break;
    default: break;
  }
  // Clears the dashes a book mode may have left, so later lines come out solid.
  glDisable(GL_LINE_STIPPLE);
}

void draw_gl_page_letters(const Quad& q, int mode, int window_width, int window_height,
                          const std::optional<FontFile>& label_font) {
  const auto [p0, p1, p2, p3] = q;
  // Moves the label boxes in from the page's top and bottom by a tenth of the window's height.
  const int tenth = window_height / 10;
  constexpr Colour kBlue{0, 0, 255, 255};
  // Mode 6 draws both letters, 7 only the left and 8 only the right. The two boxes meet near the
  // middle of the page, each taking its half.
  if (mode == 6 || mode == 7) {
    draw_label(label_font, u"L", 25, kBlue, int(p0.x), int(p0.y) + 5 + tenth, int(p3.x + (p2.x - p3.x) / 2),
               int(p3.y) - tenth, window_width, window_height);
  }
  if (mode == 6 || mode == 8) {
    draw_label(label_font, u"R", 25, kBlue, int(p0.x + (p1.x - p0.x) / 2), int(p1.y) + tenth, int(p2.x),
               int(p2.y) - tenth + 5, window_width, window_height);
  }
}

}  // namespace tgl
