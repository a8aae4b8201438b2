// BGR24 rows to and from Cairo's 32-bit pictures.
#include "pixel_rows.h"

#include <cstring>

namespace {

// One row of BGR24 to opaque 32-bit pixels, four pixels (three words) at a time.
void expand_row(const uint8_t* from, uint32_t* to, int width) {
  int x = 0;
  // Three little-endian words hold B0 G0 R0 B1, G1 R1 B2 G2 and R2 B3 G3 R3. Pixel 1 therefore
  // takes its blue from the top of the first word and its green and red from the bottom of the
  // second.
  for (; x + 4 <= width; x += 4, from += 12) {
    uint32_t w[3];
    std::memcpy(w, from, 12);
    to[x] = 0xFF000000u | (w[0] & 0xFFFFFFu);
    to[x + 1] = 0xFF000000u | (w[0] >> 24) | ((w[1] & 0xFFFFu) << 8);
    to[x + 2] = 0xFF000000u | (w[1] >> 16) | ((w[2] & 0xFFu) << 16);
    to[x + 3] = 0xFF000000u | (w[2] >> 8);
  }
  // The one to three pixels left over are read byte by byte, so nothing past the end of the row is
  // touched; a width of 10 leaves two.
  for (; x < width; ++x, from += 3) to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
}

}  // namespace

void rows_to_surface(const uint8_t* rows, int stride, cairo_surface_t* surface, cairo_surface_t* copy) {
  // Cairo must finish pending drawing before its pixels are accessed directly, and must be told
  // afterwards that they changed.
  cairo_surface_flush(surface);
  if (copy != nullptr) cairo_surface_flush(copy);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int surface_stride = cairo_image_surface_get_stride(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  uint8_t* copy_data = copy != nullptr ? cairo_image_surface_get_data(copy) : nullptr;
  for (int y = 0; y < height; ++y) {
    auto* to = reinterpret_cast<uint32_t*>(data + std::size_t(y) * surface_stride);
    expand_row(rows + std::size_t(y) * stride, to, width);
    // The row is still in the cache: the second picture costs little more than the stores.
    if (copy_data != nullptr) std::memcpy(copy_data + std::size_t(y) * surface_stride, to, std::size_t(width) * 4);
  }
  cairo_surface_mark_dirty(surface);
  if (copy != nullptr) cairo_surface_mark_dirty(copy);
}

void surface_to_rows(cairo_surface_t* surface, int x, int y, int width, int height, uint8_t* rows, int stride) {
  cairo_surface_flush(surface);
  const int surface_stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  for (int row = 0; row < height; ++row) {
    // Nothing is clipped: the caller must keep the rectangle inside the surface.
    const auto* from = reinterpret_cast<const uint32_t*>(data + std::size_t(y + row) * surface_stride) + x;
    uint8_t* to = rows + std::size_t(row) * stride;
    for (int column = 0; column < width; ++column, to += 3) {
      const uint32_t pixel = from[column];
      // Blue sits in the lowest byte and the top byte is dropped; padding at the end of each
      // target row is left as it was.
      to[0] = uint8_t(pixel);
      to[1] = uint8_t(pixel >> 8);
      to[2] = uint8_t(pixel >> 16);
    }
  }
}
