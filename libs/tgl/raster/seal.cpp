// The seal: a picture file stamped translucently onto a frame of 1, 8 or 24 bits a pixel.
#include <algorithm>
#include <vector>

#include "raster/painter.h"
#include "raster/picture_file.h"
#include "raster/renderer.h"
#include "raster/stretch.h"

namespace tgl {

namespace {

// Frame rows of any supported depth as 24-bit rows: 8 bits are grey levels, 1 bit black (0) or white (1).
std::vector<uint8_t> widen_to_24(const TGL_IMAGE& frame, int stride) {
  const int out_stride = padded_stride(frame.width, 24);
  std::vector<uint8_t> rows(std::size_t(out_stride) * frame.height);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = frame.pixels + std::size_t(y) * stride;
    uint8_t* out = rows.data() + std::size_t(y) * out_stride;
    for (int x = 0; x < frame.width; ++x) {
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 7 - 2 =
      // 5. Every depth other than 8 takes this one-bit path, so callers keep 24-bit frames out.
      const uint8_t level = frame.bits == 8 ? src[x] : ((src[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = level;
    }
  }
  return rows;
}

// Back to the frame's depth: each pixel becomes the nearest palette entry (grey by the mean of the channels).
void narrow_from_24(const std::vector<uint8_t>& rows, TGL_IMAGE& frame, int stride) {
  const int in_stride = padded_stride(frame.width, 24);
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* src = rows.data() + std::size_t(y) * in_stride;
    uint8_t* out = frame.pixels + std::size_t(y) * stride;
    // The loop below only sets bits for white pixels, so the row must start black; otherwise white
    // pixels of the old picture would survive.
    if (frame.bits == 1) std::fill(out, out + stride, uint8_t(0));
    for (int x = 0; x < frame.width; ++x) {
      // Adding 1 before dividing rounds the mean to the nearest level: a channel sum of 383 gives
      // 128 and becomes white in a 1-bit frame, while 382 gives 127 and stays black.
      const int level = (src[3 * x] + src[3 * x + 1] + src[3 * x + 2] + 1) / 3;
      if (frame.bits == 8) {
        out[x] = uint8_t(level);
      } else if (level >= 128) {
        out[x / 8] = uint8_t(out[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
}

// Places the seal's top left corner at the given percentages and squeezes whatever would cross the
// right or bottom edge. Each axis is scaled on its own, so proportions may change: at 90% of a
// width of 800, x is 720, and a seal 200 wide is drawn 80 wide, scaled by 0.4.
void stamp(Painter& painter, cairo_surface_t* seal, int width, int height, int x_percent, int y_percent, int opacity) {
  const int x = x_percent * width / 100, y = y_percent * height / 100;
  const int seal_width = cairo_image_surface_get_width(seal), seal_height = cairo_image_surface_get_height(seal);
  const int drawn_width = std::min(width - x, seal_width), drawn_height = std::min(height - y, seal_height);
  // At 100% or beyond no room is left; stopping here also keeps a zero or negative scale away from
  // cairo.
  if (drawn_width <= 0 || drawn_height <= 0) return;
  cairo_t* cr = painter.cairo();
  cairo_save(cr);
  // Translating before scaling keeps x and y in canvas pixels; the other way round the offset
  // would shrink with the seal.
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(drawn_width) / seal_width, double(drawn_height) / seal_height);
  cairo_set_source_surface(cr, seal, 0, 0);
  // Only the low byte of the opacity counts: 255 is opaque, and 256 wraps to invisible.
  cairo_paint_with_alpha(cr, (opacity & 0xFF) / 255.0);
  cairo_restore(cr);
}

}  // namespace

int RasterRenderer::add_seal(TGL_IMAGE& frame, int x_percent, int y_percent, int opacity,
                             const std::string& image_path) {
  const int stride = padded_stride(frame.width, frame.bits);
  const int wide_stride = padded_stride(frame.width, 24);
  std::vector<uint8_t> widened;
  const uint8_t* rows = frame.pixels;
  if (frame.bits != 24) {
    widened = widen_to_24(frame, stride);
    rows = widened.data();
  }
  stretch_whole({rows, frame.width, frame.height, wide_stride, 3}, buffer0_);
  shows_square_ = false;
  // A picture that yields no surface skips just the stamp; the stretched frame still goes on to
  // the output below, and the return value does not tell the difference.
  if (const Surface seal = load_picture(image_path)) {
    Painter painter(buffer0_);
    stamp(painter, seal.get(), width_, height_, x_percent, y_percent, opacity);
  }
  if (frame.bits == 24 || window_) return show_or_copy_back(frame.pixels, frame.width, frame.height, stride);
  const int result = show_or_copy_back(widened.data(), frame.width, frame.height, wide_stride);
  // Reads the same buffer that was handed to the call above, so it has to come after it. It runs
  // whatever the result was.
  narrow_from_24(widened, frame, stride);
  return result;
}

}  // namespace tgl
