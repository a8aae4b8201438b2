// The OpenGL renderer: frame texture, pan, turn and zoom, outlines, two text lines, and the read-back
// of the composed picture one render late in off-screen mode.
#pragma once

#include <GL/glew.h>

#include <memory>
#include <optional>

#include <tgl/tgl.h>

#include "fonts.h"
#include "gl/context.h"
#include "gl/glyph_atlas.h"
#include "raster/renderer.h"
#include "window_target.h"

namespace tgl {

class GlRenderer {
 public:
  // Off-screen when target is NULL; a memory surface is drawn off-screen and shown in it.
  static int start(const FontFile& font, bool bgr, int width, int height, HWND target,
                   std::unique_ptr<GlRenderer>& renderer);
  ~GlRenderer();

  int render(const RenderRequest& request, TGL_IMAGE& frame);
  int update();

  int frame_width() const { return width_; }
  int frame_height() const { return height_; }
  const GlyphAtlas& text_atlas(int line) const { return line == 1 ? *atlas1_ : *atlas2_; }

 private:
  GlRenderer() = default;
  int make_resources(const FontFile& font);
  void draw_picture(const RenderRequest& request, const TGL_IMAGE& frame, int width, int height);
  void copy_to_framebuffer(int width, int height);
  void read_back(TGL_IMAGE& frame);
  bool show(int width, int height);

  std::unique_ptr<GlContext> context_;
  std::unique_ptr<WindowTarget> surface_;  // a memory surface the picture is shown in
  bool off_screen_ = false;
  bool bgr_ = false;
  int width_ = 0;  // the frame size of the start-up
  int height_ = 0;
  int window_width_ = 0;
  int window_height_ = 0;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
  GLuint depth_ = 0;
  GLuint pack_buffers_[2] = {0, 0};
  int pack_index_ = 0;
  bool first_read_ = true;
  std::unique_ptr<GlyphAtlas> atlas1_;
  std::unique_ptr<GlyphAtlas> atlas2_;
  std::optional<FontFile> label_font_;
};

}  // namespace tgl
