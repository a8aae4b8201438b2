// Picture files (PNG, JPEG, BMP, TIFF, GIF...) for seals and the pictures of item drawing.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace tgl {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The picture as a premultiplied ARGB surface; NULL when the file cannot be read as a picture.
Surface load_picture(const std::string& path);

}  // namespace tgl
