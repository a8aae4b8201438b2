// A glyph atlas: the glyphs of one text record rasterised once into an alpha texture, drawn as
// textured triangles per frame.
#pragma once

#include <GL/glew.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <vector>

#include <tgl/tgl.h>

#include "fonts.h"
#include "outline_geometry.h"

namespace tgl {

class GlyphAtlas {
 public:
  // An atlas of width x height pixels (the window's size). Codes: 18 FreeType, 19 font file.
  static int create(const FontFile& font, int width, int height, std::unique_ptr<GlyphAtlas>& atlas);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // One text line at its size times scale in a drawing area of area_width x area_height, placed by its
  // position on the reference quad (or the area when NULL) and following the quad's slope.
  void draw_line(const TGL_TEXT& text, double scale, const Quad* reference, double view_rotation, int area_width,
                 int area_height);
  // A label centred in the record's box, at its own size, not turned.
  void draw_in_box(const TGL_TEXT& text);

  // How often the glyphs were rasterised: once per change of the record, not per frame.
  int refresh_count() const { return refreshes_; }

 private:
  struct Entry {
    int left = 0, right = 0, top = 0, bottom = 0, bearing_x = 0, bearing_y = 0;
    bool empty() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  };
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };

  GlyphAtlas() = default;
  // Makes sure the atlas holds the record's glyphs at char_size pixels; false when nothing can be drawn.
  void prepare(const TGL_TEXT& text, int char_size, const std::u16string& drawn, bool with_digits);
  void put_glyph(char16_t code);
  int line_width(const std::u16string& drawn) const;
  std::vector<Vertex> line_vertices(const TGL_TEXT& text, const std::u16string& drawn, float pen_x,
                                    float baseline) const;
  void draw(const std::vector<Vertex>& vertices) const;

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  GLuint texture_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> blank_;
  std::vector<Entry> table_ = std::vector<Entry>(65536);
  TGL_TEXT copy_{};
  int char_size_ = 0;
  int pen_x_ = 0;
  int refreshes_ = 0;
};

// Turns points about a centre by degrees, clockwise on a screen whose y grows downwards.
void turn_points(std::vector<PointF>& points, PointF centre, double degrees);

}  // namespace tgl
