// Page outlines of every mode drawn with OpenGL under the renderer's current projection.
#pragma once

#include <optional>

#include "fonts.h"
#include "outline_geometry.h"

namespace tgl {

// The outline of one page by mode; the tag label of mode 1 uses the label font when there is one.
void draw_gl_outline(const Quad& quad, int tag, int mode, const std::optional<FontFile>& label_font);
// The page letters of modes 6, 7 and 8 in a window of the given size.
void draw_gl_page_letters(const Quad& quad, int mode, int window_width, int window_height,
                          const std::optional<FontFile>& label_font);

}  // namespace tgl
