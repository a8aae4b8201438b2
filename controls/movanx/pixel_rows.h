// BGR24 rows (each padded to 4 bytes) to and from Cairo's 32-bit pictures (blue in the lowest byte).
#pragma once

#include <cairo.h>
#include <cstdint>

inline int padded_stride(int width) { return (width * 3 + 3) / 4 * 4; }

// Same-size copies; the surface must be an RGB24 or ARGB32 image surface.
void rows_to_surface(const uint8_t* rows, int stride, cairo_surface_t* surface);
void surface_to_rows(cairo_surface_t* surface, int x, int y, int width, int height, uint8_t* rows, int stride);
