// Item drawing: raw bits with text items broken into lines inside their boxes, and a picture file.
#include <win/text.h>

#include <string>

#include "raster/painter.h"
#include "raster/picture_file.h"
#include "raster/renderer.h"
#include "raster/stretch.h"

namespace tgl {

namespace {

// A line holds at most this many characters, also when it has not reached its box's width yet.
constexpr std::size_t kMaxLineChars = 63;

// Follows the LOGFONTW sign rule: a positive lfHeight is the height of the whole cell, a negative
// one the em size, so 20 gives a 20-pixel cell and -20 a 20-pixel em. Zero falls back to a
// 12-pixel em.
void set_item_font(Painter& painter, cairo_font_face_t* face, const LOGFONTW& font) {
  if (font.lfHeight > 0) {
    painter.set_font(face, font.lfHeight);
  } else if (font.lfHeight < 0) {
    painter.set_font_em(face, -double(font.lfHeight));
  } else {
    painter.set_font_em(face, 12);
  }
}

std::u16string item_text(const TGL_TEXT& item) {
  // Stops at the first zero or at the end of the array, so a text that fills the array without a
  // terminator is still read within bounds.
  std::size_t length = 0;
  while (length < std::size(item.text) && item.text[length] != 0) ++length;
  return std::u16string(item.text, length);
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

void draw_item(Painter& painter, const TGL_TEXT& item) {
  const FontFace face = logfont_face(item.font);
  set_item_font(painter, face.get(), item.font);
  cairo_set_source_rgba(painter.cairo(), (item.red & 0xFF) / 255.0, (item.green & 0xFF) / 255.0,
                        (item.blue & 0xFF) / 255.0, (item.alpha & 0xFF) / 255.0);
  const std::u16string text = item_text(item);
  // A zero right or bottom means there is no box, and the text goes out as one unbroken line.
  // Otherwise bottom plays no further part: lines are not cut off at it.
  if (item.right == 0 || item.bottom == 0) {
    painter.draw_text(win::utf16_to_utf8(text), item.left, item.top);
    return;
  }
  const double box_width = double(item.right) - item.left;
  double y = item.top;
  std::u16string line;
  std::size_t line_chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    line += text[i];
    // Keeps a surrogate pair together, so a break cannot split it; the pair counts as one
    // character.
    if (is_high_surrogate(text[i]) && i + 1 < text.size()) line += text[++i];
    ++line_chars;
    const std::string utf8 = win::utf16_to_utf8(line);
    const TextExtent extent = painter.measure(utf8);
    // The character that reaches the box width stays on the line. With a 100-pixel box and
    // 30-pixel characters the widths run 30, 60, 90, 120, so four are drawn. The second test
    // flushes the last, shorter line.
    if (extent.width >= box_width || i + 1 == text.size() || line_chars == kMaxLineChars) {
      painter.draw_text(utf8, item.left, y);
      y += extent.height + 3;
      line.clear();
      line_chars = 0;
    }
  }
}

void draw_picture(Painter& painter, const RECT& box, const char* path) {
  const Surface picture = load_picture(win::narrow_to_utf8(path));
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (!picture || width <= 0 || height <= 0) return;
  cairo_t* cr = painter.cairo();
  cairo_save(cr);
  // Translating before scaling keeps the box corner in buffer pixels, unaffected by the scale.
  cairo_translate(cr, box.left, box.top);
  cairo_scale(cr, double(width) / cairo_image_surface_get_width(picture.get()),
              double(height) / cairo_image_surface_get_height(picture.get()));
  cairo_set_source_surface(cr, picture.get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

int RasterRenderer::render_items(int width, int height, uint8_t* bits, int item_count, const TGL_TEXT* items,
                                 const RECT* picture_box, const char* picture_path) {
  if (!follow_window()) return TGL_ERROR_OUT_OF_MEMORY;
  const int stride = padded_stride(width, 24);
  stretch_whole({bits, width, height, stride, 3}, buffer0_);
  shows_square_ = false;
  {
    // The inner scope ends the Painter, which flushes its drawing into buffer0_ before the buffer
    // is shown or copied.
    Painter painter(buffer0_);
    for (int i = 0; items != nullptr && i < item_count; ++i) draw_item(painter, items[i]);
    if (picture_box != nullptr && picture_path != nullptr) draw_picture(painter, *picture_box, picture_path);
  }
  return show_or_copy_back(bits, width, height, stride);
}

}  // namespace tgl
