// BGR24 rows to and from Cairo's 32-bit pictures.
#include "pixel_rows.h"

void rows_to_surface(const uint8_t* rows, int stride, cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int surface_stride = cairo_image_surface_get_stride(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = rows + std::size_t(y) * stride;
    auto* to = reinterpret_cast<uint32_t*>(data + std::size_t(y) * surface_stride);
    for (int x = 0; x < width; ++x, from += 3) {
      to[x] = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
    }
  }
  cairo_surface_mark_dirty(surface);
}

void surface_to_rows(cairo_surface_t* surface, int x, int y, int width, int height, uint8_t* rows, int stride) {
  cairo_surface_flush(surface);
  const int surface_stride = cairo_image_surface_get_stride(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  for (int row = 0; row < height; ++row) {
    const auto* from = reinterpret_cast<const uint32_t*>(data + std::size_t(y + row) * surface_stride) + x;
    uint8_t* to = rows + std::size_t(row) * stride;
    for (int column = 0; column < width; ++column, to += 3) {
      const uint32_t pixel = from[column];
      to[0] = uint8_t(pixel);
      to[1] = uint8_t(pixel >> 8);
      to[2] = uint8_t(pixel >> 16);
    }
  }
}
