// BGR24 rows (each padded to 4 bytes) to and from Cairo's 32-bit pictures (blue in the lowest byte).
#pragma once

#include <cairo.h>
#include <cstdint>

inline int padded_stride(int width) { return (width * 3 + 3) / 4 * 4; }

// Same-size copies; the surfaces must be RGB24 or ARGB32 image surfaces. A second surface of the same
// size and format gets the same pixels.
void rows_to_surface(const uint8_t* rows, int stride, cairo_surface_t* surface, cairo_surface_t* copy = nullptr);
void surface_to_rows(cairo_surface_t* surface, int x, int y, int width, int height, uint8_t* rows, int stride);
