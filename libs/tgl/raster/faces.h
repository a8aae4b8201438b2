// Cairo font faces for the raster renderer: the overlay face and faces named by a LOGFONTW.
#pragma once

#include <cairo.h>

#include <memory>

#include <tgl/tgl.h>

namespace tgl {

struct FaceRelease {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
using FontFace = std::unique_ptr<cairo_font_face_t, FaceRelease>;

// The overlay face (the system's CJK font); a fontconfig sans face when none is installed.
FontFace overlay_face();
// The face a LOGFONTW names, with its weight and slant; the overlay face when it names none.
FontFace logfont_face(const LOGFONTW& font);

}  // namespace tgl
