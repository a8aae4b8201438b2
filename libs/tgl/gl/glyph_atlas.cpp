// Rasterising a text record's glyphs into an alpha texture once, and drawing lines of them from it.
#include "gl/glyph_atlas.h"

#include <tgl/tgl.h>
#include <cmath>
#include <cstring>

#include "overlay_text.h"

namespace tgl {

namespace {

// The digits and separators of the time stamps, put in every atlas so a new stamp finds them.
constexpr char16_t kStampCharacters[] = u"0123456789/:";

}  // namespace

// Works because y grows downwards: (10, 0) turned 90 degrees about (0, 0) becomes (0, 10), which
// is below the centre, a clockwise turn.
void turn_points(std::vector<PointF>& points, PointF centre, double degrees) {
  if (degrees == 0) return;
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  for (PointF& p : points) {
    const double x = p.x - centre.x, y = p.y - centre.y;
    p = {float(centre.x + x * c - y * s), float(centre.y + x * s + y * c)};
  }
}

// Needs a current GL context. A failure leaves the caller's atlas alone, and the nulled handles
// tell the destructor what not to free.
int GlyphAtlas::create(const FontFile& font, int width, int height, std::unique_ptr<GlyphAtlas>& atlas) {
  std::unique_ptr<GlyphAtlas> made(new GlyphAtlas);
  if (FT_Init_FreeType(&made->library_) != 0) {
    made->library_ = nullptr;
    return TGL_ERROR_FREETYPE;
  }
  if (FT_New_Face(made->library_, font.path.c_str(), font.index, &made->face_) != 0) {
    made->face_ = nullptr;
    return TGL_ERROR_FONT_OPEN;
  }
  FT_Select_Charmap(made->face_, FT_ENCODING_UNICODE);
  // At least one pixel each way keeps the texture valid and the divisions in line_vertices away
  // from zero.
  made->width_ = std::max(width, 1);
  made->height_ = std::max(height, 1);
  // Kept for the atlas's whole life: prepare uploads it again whenever the texture has to be
  // cleared.
  made->blank_.assign(std::size_t(made->width_) * made->height_, 0);
  glGenTextures(1, &made->texture_);
  glBindTexture(GL_TEXTURE_2D, made->texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows of the blank image are exactly width_ bytes. With the default alignment of 4, a width
  // such as 101 would make OpenGL expect 104 bytes a row and read past the end.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, made->width_, made->height_, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               made->blank_.data());
  atlas = std::move(made);
  return 0;
}

// The texture can only be deleted while its context is current. The face goes before the library,
// since closing the library frees its faces too.
GlyphAtlas::~GlyphAtlas() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

// Compares the record byte for byte, so a change of colour or position also empties the atlas.
// When only the drawn string differs, as with a running clock, the glyphs already there stay and
// just the new ones are added.
void GlyphAtlas::prepare(const TGL_TEXT& text, int char_size, const std::u16string& drawn, bool with_digits) {
  if (std::memcmp(&copy_, &text, sizeof(TGL_TEXT)) != 0 || char_size != char_size_) {
    ++refreshes_;
    // Default entries count as empty, which makes put_glyph rasterise each character again at the
    // new size.
    table_.assign(table_.size(), Entry{});
    std::memcpy(&copy_, &text, sizeof(TGL_TEXT));
    char_size_ = char_size;
    pen_x_ = 0;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Glyph uploads touch only their own rectangle, so old pixels would otherwise remain in the
    // gaps and under shorter glyphs.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_ALPHA, GL_UNSIGNED_BYTE, blank_.data());
    // FreeType counts in 1/64 points, and at 72 dpi a point is a pixel: size 20 is passed as 1280
    // and gives 20 pixels. The width of 0 means the same as the height.
    FT_Set_Char_Size(face_, 0, FT_F26Dot6(char_size) * 64, 72, 72);
  }
  for (char16_t code : drawn) put_glyph(code);
  if (with_digits) {
    for (const char16_t* p = kStampCharacters; *p != 0; ++p) put_glyph(*p);
  }
}

// Glyphs are packed left to right in a single row, with pen_x_ as the next free column. The table
// is indexed directly by the UTF-16 unit, so its 65536 entries cover each possible code.
void GlyphAtlas::put_glyph(char16_t code) {
  Entry& entry = table_[code];
  if (!entry.empty()) return;
  const int c = char_size_;
  if (FT_Load_Char(face_, code, FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0 || face_->glyph->bitmap.width == 0 ||
      face_->glyph->bitmap.rows == 0) {
    // A blank (or a character the face cannot draw) takes half the character size.
    entry = {pen_x_, pen_x_ + c / 2, 0, c - 1, 0, c - 1};
    // Nothing is uploaded for a blank, so its columns stay transparent; at size 20 it takes 10 of
    // them.
    pen_x_ += c / 2;
    return;
  }
  const FT_Bitmap& bitmap = face_->glyph->bitmap;
  const int glyph_width = int(bitmap.width);
  // A glyph taller than the atlas loses its lowest rows, because an upload reaching outside the
  // texture would be refused as a whole.
  const int rows = std::min(int(bitmap.rows), height_);
  if (pen_x_ + glyph_width > width_) {
    // No room left in the single row of the atlas: the glyph is skipped, its advance kept.
    entry = {width_, width_, 0, 1, face_->glyph->bitmap_left, face_->glyph->bitmap_top};
    // pen_x_ is not moved, so a narrower glyph may still fit later. The entry's bottom of 1 makes
    // it non-empty, which stops further attempts at this one.
    return;
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // FreeType may pad its rows; at one byte per pixel the pitch is also the row length in pixels.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap.pitch);
  glTexSubImage2D(GL_TEXTURE_2D, 0, pen_x_, 0, glyph_width, rows, GL_ALPHA, GL_UNSIGNED_BYTE, bitmap.buffer);
  // Set back at once, or the next upload elsewhere would step through its rows with this glyph's
  // pitch.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  entry = {pen_x_, pen_x_ + glyph_width, 0, rows, face_->glyph->bitmap_left, face_->glyph->bitmap_top};
  // The spare column keeps linear filtering from mixing in the edge of the neighbouring glyph.
  pen_x_ += glyph_width + 1;
}

// Must add up the same advance as line_vertices, or centred and right-aligned lines shift. A glyph
// 9 wide with a bearing of 2 counts as 12. The glyphs have to be in the table already, so prepare
// comes first.
int GlyphAtlas::line_width(const std::u16string& drawn) const {
  int width = 0;
  for (char16_t code : drawn) {
    const Entry& e = table_[code];
    width += e.bearing_x + (e.right - e.left) + 1;
  }
  return width;
}

// Two triangles, six vertices, for each character, blanks included. With the baseline at 100, a
// glyph 18 rows high with bearing_y 15 spans 85 to 103, so its tail hangs below the line.
std::vector<GlyphAtlas::Vertex> GlyphAtlas::line_vertices(const TGL_TEXT& text, const std::u16string& drawn,
                                                          float pen_x, float baseline) const {
  std::vector<Vertex> vertices;
  vertices.reserve(drawn.size() * 6);
  const uint8_t r = uint8_t(text.red), g = uint8_t(text.green), b = uint8_t(text.blue), a = uint8_t(text.alpha);
  // Turns atlas pixels into texture coordinates from 0 to 1.
  const float uw = 1.0f / float(width_), vh = 1.0f / float(height_);
  for (char16_t code : drawn) {
    const Entry& e = table_[code];
    const float left = pen_x, right = pen_x + float(e.right - e.left);
    const float top = baseline - float(e.bearing_y), bottom = top + float(e.bottom - e.top);
    const float u0 = e.left * uw, u1 = e.right * uw, v0 = e.top * vh, v1 = e.bottom * vh;
    const Vertex quad[6] = {{left, top, u0, v0, r, g, b, a},     {right, top, u1, v0, r, g, b, a},
                            {right, bottom, u1, v1, r, g, b, a}, {left, top, u0, v0, r, g, b, a},
                            {right, bottom, u1, v1, r, g, b, a}, {left, bottom, u0, v1, r, g, b, a}};
    vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
    pen_x += float(e.bearing_x + (e.right - e.left) + 1);
  }
  return vertices;
}

void GlyphAtlas::draw(const std::vector<Vertex>& vertices) const {
  if (vertices.empty()) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The texture holds only alpha, so modulating leaves the vertex colour as it is and scales its
  // alpha by the glyph's coverage.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // These are plain memory addresses, so no array buffer may be bound. glDrawArrays has read the
  // vertices by the time it returns, which lets callers pass a temporary vector.
  glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &vertices[0].r);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_TEXTURE_2D);
}

void GlyphAtlas::draw_line(const TGL_TEXT& text, double scale, const Quad* reference, double view_rotation,
                           int area_width, int area_height) {
  const std::u16string drawn = compose_overlay_text(text);
  // A size of 40 at scale 0.5 gives 20 pixels. The fraction is cut off, and a result below one
  // pixel draws nothing.
  const int c = int(text.size * scale);
  if (drawn.empty() || c <= 0) return;
  prepare(text, c, drawn, true);
  const int width = line_width(drawn);
  const int W = area_width, H = area_height;
  PointF anchor;
  // The anchor is the left end of the baseline. In an area 600 high with c = 20, the top positions
  // put it at 25 and the bottom ones at 595.
  switch (text.pos) {
    case 0: anchor = {0, float(c + 5)}; break;
    case 1: anchor = {float(W - width), float(c + 5)}; break;
    case 2: anchor = {0, float(H - c / 2 + 5)}; break;
    case 3: anchor = {float(W - width), float(H - c / 2 + 5)}; break;
    default:
      if (reference != nullptr) {
        const Quad& q = *reference;
        anchor = {q[0].x + (std::fabs(q[2].x - q[0].x) - float(width)) / 2,
                  q[1].y + (std::fabs(q[3].y - q[1].y) - float(c)) / 2 + float(c)};
      } else {
        anchor = {float((W - width) / 2), float((H - c) / 2 + c)};
      }
      break;
  }
  // Corner texts swing about the area's left or right side at baseline height, so the end that
  // touches the side stays there when the line is tilted.
  const PointF pivot = text.pos == 4 ? anchor : PointF{text.pos == 1 || text.pos == 3 ? float(W) : 0.0f, anchor.y};
  const PointF centre{anchor.x + float(width) / 2, anchor.y - float(c / 2)};
  std::vector<Vertex> vertices = line_vertices(text, drawn, anchor.x, anchor.y);

  std::vector<PointF> points(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) points[i] = {vertices[i].x, vertices[i].y};
  if (reference != nullptr) {
    const Quad& q = *reference;
    // Upright on the turned picture, then along the page's edge, then the record's own angle.
    if (text.pos == 4) turn_points(points, centre, -view_rotation);
    const bool bottom_edge = text.pos == 2 || text.pos == 3;
    // A text at the bottom follows the quad's lower edge; the top and centre positions follow its
    // upper edge.
    turn_points(points, pivot, bottom_edge ? edge_slope_degrees(q[3], q[2]) : edge_slope_degrees(q[0], q[1]));
  }
  turn_points(points, centre, text.angle);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    vertices[i].x = points[i].x;
    vertices[i].y = points[i].y;
  }
  draw(vertices);
}

// The line sits evenly between left and right: a box from 100 to 200 and a line of 40 start it at
// 130, and a line wider than the box sticks out on both sides. The baseline lies on the box's
// middle height, so the glyphs stand mostly above it.
void GlyphAtlas::draw_in_box(const TGL_TEXT& text) {
  const std::u16string drawn = compose_overlay_text(text);
  if (drawn.empty() || text.size <= 0) return;
  // Stamp characters are left out, which saves room in the small atlases made for labels.
  prepare(text, text.size, drawn, false);
  const int width = line_width(drawn);
  const float left = float(text.left + (text.right - text.left - width) / 2);
  const float baseline = float(text.top + (text.bottom - text.top) / 2);
  draw(line_vertices(text, drawn, left, baseline));
}

}  // namespace tgl
