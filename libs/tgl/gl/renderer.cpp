// The OpenGL renderer's frame: the picture's projection, overlays and texts, showing it or reading it back.
#include "gl/renderer.h"

#include <tgl/tgl.h>
#include <cstdio>
#include <cstring>

#include "gl/overlay.h"
#include "outline_geometry.h"
#include "overlay_text.h"

namespace tgl {

namespace {

// OpenGL errors are only reported, with the call site, and drawing goes on.
void report_gl_errors(int site) {
  // OpenGL can hold several error flags at once and hands out one per call, so it is asked until
  // none is left.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    switch (error) {
      case GL_INVALID_ENUM: std::fprintf(stderr, "%d: GL_INVALID_ENUM\r\n", site); break;
      case GL_INVALID_VALUE: std::fprintf(stderr, "%d: GL_INVALID_VALUE\r\n", site); break;
      case GL_INVALID_OPERATION: std::fprintf(stderr, "%d: GL_INVALID_OPERATION\r\n", site); break;
      case GL_STACK_OVERFLOW: std::fprintf(stderr, "%d: GL_STACK_OVERFLOW\r\n", site); break;
      case GL_STACK_UNDERFLOW: std::fprintf(stderr, "%d: GL_STACK_UNDERFLOW\r\n", site); break;
      case GL_OUT_OF_MEMORY: std::fprintf(stderr, "%d: GL_OUT_OF_MEMORY\r\n", site); break;
      default: std::fprintf(stderr, "%d\r\n", site); break;
    }
  }
}

// Rounds a row of three-byte pixels up to a multiple of 4: width 5 needs 15 bytes and takes 16.
// This has to agree with the pack and unpack alignment of 4 used for frames.
int row_bytes(int width) { return (width * 3 + 3) / 4 * 4; }

// One unit is one pixel, with the origin at the top left and y downwards, as the quads and texts
// expect. It leaves the model-view matrix selected.
void plain_projection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// The projection of the picture: turned and zoomed about the window's centre, then moved by the pan.
void picture_projection(int width, int height, int pan_x, int pan_y, double rotation, double zoom) {
  plain_projection(width, height);
  glMatrixMode(GL_PROJECTION);
  // The call written last acts on a point first: centre to the origin, zoom, turn, then back with
  // the pan added. In a window 800 wide with zoom 2, no turn and a pan of 10, x = 500 lands on
  // (500 - 400) * 2 + 400 + 10 = 610.
  glTranslated(width / 2.0 + pan_x, height / 2.0 + pan_y, 0);
  glRotated(rotation, 0, 0, 1);
  glScaled(zoom, zoom, 1);
  glTranslated(-width / 2.0, -height / 2.0, 0);
  glMatrixMode(GL_MODELVIEW);
}

// Moves text 1 onto the page corner that the rotation brings to its corner of the screen.
PointF corner_shift(int position, int rotation, const Quad& q, int W, int H) {
  const auto [p0, p1, p2, p3] = q;
  // Half the difference of the sides, which is how far the corners move when the picture is turned
  // a quarter about the centre. For 800 x 600 it is 100: at 90 degrees with the page filling the
  // window, position 0 gives (100, -100), the top left corner of the turned picture.
  const float v = float(W - H) / 2;
  auto shift = [](float a, float b, float c, float d) { return PointF{a + c, b + d}; };
  switch (rotation) {
    case 0:
      // Unturned, the shift is the distance from window corner to page corner: p2 at (700, 550) in
      // 800 x 600 moves a bottom right text by (-100, -50).
      switch (position) {
        case 0: return {p0.x, p0.y};
        case 1: return {p1.x - W, p1.y};
        case 2: return {p3.x, p3.y - H};
        default: return {p2.x - W, p2.y - H};
      }
    case 90:
      switch (position) {
        case 0: return shift(v, -v, H - p3.y, p3.x);
        case 1: return shift(-v, -v, -p0.y, p0.x);
        case 2: return shift(v, v, H - p2.y, p2.x - W);
        default: return shift(-v, v, -p1.y, p1.x - W);
      }
    case 180:
      switch (position) {
        case 0: return {W - p2.x, H - p2.y};
        case 1: return {-p3.x, H - p3.y};
        case 2: return {W - p1.x, -p1.y};
        default: return {-p0.x, -p0.y};
      }
    case 270:
      switch (position) {
        case 0: return shift(v, -v, p1.y, W - p1.x);
        case 1: return shift(-v, -v, p2.y - H, W - p2.x);
        case 2: return shift(v, v, p0.y, -p0.x);
        default: return shift(-v, v, p3.y - H, -p3.x);
      }
    // For angles other than quarter turns the text keeps its place at the window's corner.
    default: return {0, 0};
  }
}

}  // namespace

// A null target works off-screen at the picture's size, a memory surface gets a pixel buffer of
// the surface's size, and other handles are taken as X11 window numbers. The caller's pointer is
// set only when every step succeeded.
int GlRenderer::start(const FontFile& font, bool bgr, int width, int height, HWND target,
                      std::unique_ptr<GlRenderer>& renderer) {
  std::unique_ptr<GlRenderer> made(new GlRenderer);
  made->bgr_ = bgr;
  made->width_ = width;
  made->height_ = height;
  unsigned long window = 0;
  int drawable_width = width, drawable_height = height;
  if (target == nullptr) {
    made->off_screen_ = true;
  } else if (auto surface = find_memory_surface(target)) {
    // window stays 0 on this path, so the context draws into a pixel buffer and show hands the
    // pixels to the surface.
    made->surface_ = open_memory_target(std::move(surface));
    if (!made->surface_->client_size(drawable_width, drawable_height)) return TGL_ERROR_WINDOW;
  } else {
    window = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(target));
  }
  if (drawable_width <= 0 || drawable_height <= 0) return TGL_ERROR_INVALID_SIZE;
  if (const int code = GlContext::create(window, drawable_width, drawable_height, made->context_)) return code;
  if (const int code = check_gl_support()) return code;
  // For a real window the size passed to create was only the picture's, so the true one is asked
  // here; the atlases are sized by it.
  if (!made->context_->drawable_size(made->window_width_, made->window_height_)) return TGL_ERROR_WINDOW;
  if (made->window_width_ <= 0 || made->window_height_ <= 0) return TGL_ERROR_INVALID_SIZE;
  if (const int code = made->make_resources(font)) return code;
  // A context can be current on only one thread at a time. Letting go here allows another thread
  // to call render, which takes it again.
  made->context_->release();
  renderer = std::move(made);
  return 0;
}

int GlRenderer::make_resources(const FontFile& font) {
  // One atlas per text: prepare empties an atlas when the record differs, so a shared one would
  // rasterise both texts anew every frame.
  if (const int code = GlyphAtlas::create(font, window_width_, window_height_, atlas1_)) return code;
  if (const int code = GlyphAtlas::create(font, window_width_, window_height_, atlas2_)) return code;
  // Chosen apart from the font passed in. It may be empty, and then tags and page letters are left
  // out.
  label_font_ = default_font();

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Reserves storage only; draw_picture fills it with each frame. The size is fixed here, so all
  // later frames must have it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width_, height_, 0, bgr_ ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, nullptr);

  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) return TGL_ERROR_OUT_OF_MEMORY;

  if (off_screen_) {
    // Two buffers let read_back fill one while it copies from the other. Rows have the same
    // padding as the frame, so one memcpy moves the whole picture.
    glGenBuffers(2, pack_buffers_);
    for (GLuint buffer : pack_buffers_) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(row_bytes(width_)) * height_, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  report_gl_errors(__LINE__);
  return glGetError() == GL_OUT_OF_MEMORY ? TGL_ERROR_OUT_OF_MEMORY : 0;
}

GlRenderer::~GlRenderer() {
  if (!context_) return;
  // GL objects can be deleted only in their own context, so it is made current first and the
  // atlases are dropped before it is released.
  if (context_->make_current()) {
    atlas1_.reset();
    atlas2_.reset();
    if (pack_buffers_[0] != 0) glDeleteBuffers(2, pack_buffers_);
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_ != 0) glDeleteRenderbuffers(1, &depth_);
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    context_->release();
  }
  // When the window went away the objects go with the context; the atlases still free their fonts.
  atlas1_.reset();
  atlas2_.reset();
}

// Later parts cover earlier ones since the depth test is off: picture, outlines, page letters,
// text 1, text 2.
void GlRenderer::draw_picture(const RenderRequest& request, const TGL_IMAGE& frame, int W, int H) {
  glViewport(0, 0, W, H);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Frame rows are padded to 4 bytes, whatever the glyph uploads left behind.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Reads width_ x height_ pixels with padded rows without looking at the frame's own size, so the
  // caller has to supply a buffer that large.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, bgr_ ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, frame.pixels);
  report_gl_errors(__LINE__);

  const double zoom = request.scale_percent / 100.0;
  picture_projection(W, H, request.pan_x, request.pan_y, request.rotation, zoom);
  glClearColor(0.05490196f, 0.05490196f, 0.05490196f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  // Drawing text leaves the mode on modulate, which would tint the picture with the last colour
  // used, so it is set again for each frame.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // Two triangles stretch the picture over the whole drawable. The frame's first row is at texture
  // coordinate 0 and y = 0, which puts it at the top.
  glBegin(GL_TRIANGLES);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(float(W), 0);
  glTexCoord2f(1, 1);
  glVertex2f(float(W), float(H));
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 1);
  glVertex2f(float(W), float(H));
  glTexCoord2f(0, 1);
  glVertex2f(0, float(H));
  glEnd();
  glDisable(GL_TEXTURE_2D);
  report_gl_errors(__LINE__);

  // Modes from 3 on mark a single page, so five outlines still count as one. In those modes a
  // non-null pointer must lead to at least one outline.
  const int count = request.outlines == nullptr ? 0 : (request.outline_mode >= 3 ? 1 : request.outline_count);
  for (int i = 0; i < drawn_outline_count(request.outline_mode, count); ++i) {
    // Drawn under the picture's projection, so outlines turn, zoom and move with it.
    draw_gl_outline(outline_in_pixels(request.outlines[i], W, H), request.outlines[i].tag, request.outline_mode,
                    label_font_);
  }
  // The same zoom and pan as the picture but without the rotation, which keeps the letters
  // upright.
  if (count > 0 && request.outline_mode >= 6 && request.outline_mode <= 8) {
    plain_projection(W, H);
    glMatrixMode(GL_PROJECTION);
    glTranslated(W / 2.0 + request.pan_x, H / 2.0 + request.pan_y, 0);
    glScaled(zoom, zoom, 1);
    glTranslated(-W / 2.0, -H / 2.0, 0);
    glMatrixMode(GL_MODELVIEW);
    draw_gl_page_letters(outline_in_pixels(request.outlines[0], W, H), request.outline_mode, W, H, label_font_);
  }
  report_gl_errors(__LINE__);

  const Quad window_corners{{{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}}};
  // Text 1 follows a page only when there is exactly one; with none or several it is placed by the
  // window's corners.
  const Quad reference = count == 1 ? outline_in_pixels(request.outlines[0], W, H) : window_corners;
  if (is_drawn(request.text1)) {
    const int position = request.text1->pos;
    plain_projection(W, H);
    glMatrixMode(GL_PROJECTION);
    glTranslated(W / 2.0 + request.pan_x, H / 2.0 + request.pan_y, 0);
    // Only the centred text turns with the picture; draw_line turns its letters back by the same
    // angle so they read upright.
    if (position == 4) glRotated(request.rotation, 0, 0, 1);
    glScaled(zoom, zoom, 1);
    glTranslated(-W / 2.0, -H / 2.0, 0);
    if (position != 4) {
      const PointF shift = corner_shift(position, request.rotation, reference, W, H);
      // Added last, so it acts before zoom and pan and is measured in unzoomed window pixels.
      glTranslated(shift.x, shift.y, 0);
    }
    glMatrixMode(GL_MODELVIEW);
    // Keeps the text in proportion to the picture: for a frame 2000 wide in a window of 800, size
    // 50 is drawn at 20.
    atlas1_->draw_line(*request.text1, double(W) / width_, &reference, request.rotation, W, H);
  }
  if (is_drawn(request.text2)) {
    plain_projection(W, H);
    // No zoom, pan, turn or reference quad, so text 2 keeps its size and place in the window
    // whatever the picture does.
    atlas2_->draw_line(*request.text2, 1.0, nullptr, 0, W, H);
  }
  report_gl_errors(__LINE__);
}

// Must run before the swap, after which the back buffer's content is undefined. Differing sizes
// are scaled to the frame's.
void GlRenderer::copy_to_framebuffer(int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  // Turned upside down on the way: OpenGL counts rows from the bottom, frames from the top.
  glBlitFramebuffer(0, 0, width, height, 0, height_, width_, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  report_gl_errors(__LINE__);
}

// Reading into a buffer lets glReadPixels return without waiting. On the first render, pass one
// fills buffer 0 and copies the still unfilled buffer 1; pass two fills 1 and copies 0, which is
// this picture. The next render fills 0 and copies 1, the picture of the render before.
void GlRenderer::read_back(TGL_IMAGE& frame) {
  const GLsizeiptr bytes = GLsizeiptr(row_bytes(width_)) * height_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // The first render reads twice, so the frame gets that render's picture; later ones get the one before.
  for (int read = first_read_ ? 2 : 1; read > 0; --read) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[pack_index_]);
    // With a pack buffer bound the null pointer means offset 0 in that buffer.
    glReadPixels(0, 0, width_, height_, bgr_ ? GL_BGR : GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffers_[1 - pack_index_]);
    // If mapping fails the frame keeps the pixels it had.
    if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
      std::memcpy(frame.pixels, mapped, std::size_t(bytes));
      glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    pack_index_ = 1 - pack_index_;
  }
  first_read_ = false;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  report_gl_errors(__LINE__);
}

bool GlRenderer::show(int width, int height) {
  // A window or plain pixel buffer needs just the swap, whose outcome is not reported, so the
  // answer is true. A memory surface has to be handed the pixels.
  if (!surface_) {
    context_->swap();
    return true;
  }
  Bitmap picture(width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, picture.bytes());
  Bitmap upright(width, height);
  // OpenGL returned the bottom row first, so row 0 is taken from row height - 1. Four bytes a
  // pixel need no padding.
  for (int y = 0; y < height; ++y) std::memcpy(upright.row(y), picture.row(height - 1 - y), std::size_t(width) * 4);
  return surface_->present(upright.whole());
}

// Once the context is current, each way out releases it, so the next call may come from another
// thread. Off-screen, frame is input and output: its pixels are uploaded first and overwritten by
// read_back at the end.
int GlRenderer::render(const RenderRequest& request, TGL_IMAGE& frame) {
  if (!context_->make_current()) return TGL_ERROR_WINDOW;
  int W = 0, H = 0;
  // Asked for every frame, so the picture follows a resized window and a closed one is noticed
  // before drawing.
  if (!context_->drawable_size(W, H)) {
    context_->release();
    return TGL_ERROR_WINDOW;
  }
  draw_picture(request, frame, W, H);
  if (off_screen_) {
    copy_to_framebuffer(window_width_, window_height_);
    read_back(frame);
  }
  const bool shown = off_screen_ || show(W, H);
  context_->release();
  return shown ? 0 : TGL_ERROR_WINDOW;
}

// Uploads and draws no picture: it copies what the drawable holds into framebuffer_ and shows it.
// Nothing is read back to a frame, so off-screen the copy is the whole effect.
int GlRenderer::update() {
  if (!context_->make_current()) return TGL_ERROR_WINDOW;
  int W = 0, H = 0;
  if (!context_->drawable_size(W, H)) {
    context_->release();
    return TGL_ERROR_WINDOW;
  }
  glViewport(0, 0, W, H);
  // Comes before show for the same reason as in render: a swap would give up the content.
  copy_to_framebuffer(window_width_, window_height_);
  const bool shown = off_screen_ || show(W, H);
  context_->release();
  return shown ? 0 : TGL_ERROR_WINDOW;
}

}  // namespace tgl
