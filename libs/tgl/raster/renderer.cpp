// The raster renderer's frame: stretch, turn and pan the picture, draw overlays, show or copy it back.
#include "raster/renderer.h"

#include <tul/tul.h>

#include <algorithm>

#include "raster/overlay.h"
#include "raster/painter.h"
#include "raster/stretch.h"
#include "raster/turn.h"

namespace tgl {

namespace {

// A back buffer side beyond this is no window of any screen; refusing it keeps a typo from eating the memory.
constexpr int kMaxSide = 16384;
// Zoom is clamped: below 1 % there is no picture, and only the window-sized part is ever computed above.
constexpr int kMinZoom = 1;
// With sides of at most 16384, the largest zoomed side is 1638400, which leaves the int arithmetic
// in compose ample room.
constexpr int kMaxZoom = 10000;

// Any other angle, such as 45, -90 or 360, counts as no rotation.
int shown_rotation(int rotation) { return rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0; }
bool is_quarter_turn(int rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

// The pixels come from TUL_Alloc, so they must go back through TUL_Free. Code using record() must
// not put a foreign pointer there.
OwnedImage::~OwnedImage() { TUL_Free(record_.pixels); }

bool OwnedImage::allocate(int width, int height) {
  const int stride = padded_stride(width, 24);
  // The new block is obtained before the old one is released, so a failed allocation leaves the
  // existing record and its pixels usable.
  auto* pixels = static_cast<uint8_t*>(TUL_Alloc(stride * height));
  if (pixels == nullptr) return false;
  TUL_Free(record_.pixels);
  record_ = {};
  record_.size = stride * height;
  record_.bits = 24;
  record_.width = width;
  record_.height = height;
  record_.format = 3;
  record_.pixels = pixels;
  return true;
}

// buffer points to one of the renderer's own members and the scene borrows the request's outlines,
// so use it within the call that composed it.
struct RasterRenderer::Composition {
  RasterScene scene;
  Bitmap* buffer;
};

int RasterRenderer::start(int width, int height, HWND target, std::unique_ptr<RasterRenderer>& renderer) {
  std::unique_ptr<RasterRenderer> made(new RasterRenderer);
  if (target != nullptr) {
    // With a target window, its client size replaces the width and height passed in, and the size
    // check below applies to that.
    made->window_ = open_window_target(target);
    if (!made->window_ || !made->window_->client_size(width, height)) return TGL_ERROR_WINDOW;
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return TGL_ERROR_INVALID_SIZE;
  if (!made->resize(width, height)) return TGL_ERROR_OUT_OF_MEMORY;
  made->face_ = overlay_face();
  // The caller's pointer is assigned only here, so every failure leaves it unchanged.
  renderer = std::move(made);
  return TGL_OK;
}

bool RasterRenderer::resize(int width, int height) {
  // The second record has width and height traded, because it receives the picture after a quarter
  // turn.
  if (!picture_.allocate(width, height) || !turned_picture_.allocate(height, width)) return false;
  width_ = width;
  height_ = height;
  buffer0_ = Bitmap(width, height);
  // Dropping the square buffer makes compose build a new one of the right side at the next quarter
  // turn.
  buffer1_ = Bitmap();
  return true;
}

// A host often starts the renderer before its window has its final size (a control not yet laid out
// is 100 x 30) and the user resizes it later: a back buffer kept at the start-up size would be
// stretched over the window and show a blurred picture, so the buffers follow the window.
bool RasterRenderer::follow_window() {
  int width = 0, height = 0;
  if (!window_ || !window_->client_size(width, height)) return true;
  // A window with no client area, as when minimised, or with an oversized one keeps the present
  // buffers and still counts as success.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return true;
  return (width == width_ && height == height_) || resize(width, height);
}

RasterRenderer::Composition RasterRenderer::compose(const RenderRequest& request, const PixelRows& frame,
                                                    int frame_format, int frame_width) {
  const int zoom = std::clamp(request.scale_percent, kMinZoom, kMaxZoom);
  const int rotation = shown_rotation(request.rotation);
  const bool square = is_quarter_turn(rotation);
  if (square && buffer1_.empty()) {
    // A square as wide as the longer side holds the window-sized picture both before and after a
    // quarter turn: an 800 x 600 window gets 800 x 800.
    const int side = std::max(width_, height_);
    buffer1_ = Bitmap(side, side);
  }
  Bitmap& buffer = square ? buffer1_ : buffer0_;
  const int bw = buffer.width(), bh = buffer.height();
  const int sw = int(int64_t(width_) * zoom / 100), sh = int(int64_t(height_) * zoom / 100);

  // The pan moves the picture on screen, so before a turn it is turned the other way.
  int dx = -request.pan_x, dy = -request.pan_y;
  // For example, a pan of (10, 0) at 90 degrees gives dy = 10: the crop moves down, the picture
  // therefore moves up, and the turn carries it to the right.
  if (rotation == 90) dx = -request.pan_y, dy = request.pan_x;
  if (rotation == 180) dx = request.pan_x, dy = request.pan_y;
  if (rotation == 270) dx = request.pan_y, dy = -request.pan_x;
  // Top left of the crop, centred before panning. An 800-pixel buffer at zoom 200 starts at (1600
  // - 800) / 2 = 400; at zoom 50 it starts at -200, so the picture begins 200 pixels into the
  // buffer.
  const int ox = (sw - bw) / 2 + dx, oy = (sh - bh) / 2 + dy;

  Composition composition{};
  RasterScene& scene = composition.scene;
  scene.window_width = width_;
  scene.zoom = zoom;
  scene.zoomed_width = sw;
  scene.zoomed_height = sh;
  scene.rotation = rotation;
  scene.frame_format = frame_format;
  scene.frame_width = std::max(frame_width, 1);
  scene.outline_mode = request.outline_mode;
  scene.outline_count = request.outline_count;
  scene.outlines = request.outlines;
  // In mode 2, text_reference trades x and y after a quarter turn, so the pans are traded
  // beforehand and end up on their proper axes.
  const bool traded = request.outline_mode == 2 && square;
  scene.offset_x = width_ * (100 - zoom) / 200 - (width_ - bw) / 2 + (traded ? request.pan_y : request.pan_x);
  scene.offset_y = height_ * (100 - zoom) / 200 - (height_ - bh) / 2 + (traded ? request.pan_x : request.pan_y);

  stretch_window(frame, sw, sh, ox, oy, buffer);
  {
    // This painter must be gone before the turn and swap below: its destructor flushes the edges,
    // and its surface points at the buffer's bytes.
    Painter painter(buffer);
    draw_turning_outlines(painter, scene, ox, oy);
  }
  if (rotation != 0) {
    turn(buffer, rotation, scratch_);
    // buffer is a reference to a member, so the swap puts the turned pixels into that same member,
    // and the pointer returned below finds them there.
    std::swap(buffer, scratch_);
  }
  shows_square_ = square;
  composition.buffer = &buffer;
  return composition;
}

PixelRows RasterRenderer::shown_part() const {
  if (!shows_square_) return buffer0_.whole();
  const int side = buffer1_.width();
  // For an 800 x 600 window the square side is 800, and the part starts at (0, 100).
  return buffer1_.part((side - width_) / 2, (side - height_) / 2, width_, height_);
}

int RasterRenderer::show_or_copy_back(uint8_t* rows, int width, int height, int stride) {
  const PixelRows shown = shown_part();
  // With a window the picture is only presented, and the caller's rows stay untouched. Only an
  // off-screen renderer writes back into them.
  if (window_) return window_->present(shown) ? TGL_OK : TGL_ERROR_WINDOW;
  Bitmap resized;
  const Bitmap* source = shows_square_ ? &buffer1_ : &buffer0_;
  int x = shows_square_ ? (buffer1_.width() - width_) / 2 : 0;
  int y = shows_square_ ? (buffer1_.height() - height_) / 2 : 0;
  // If the caller's picture has another size than the buffers, it is first stretched into a
  // temporary bitmap, which is then copied from its origin.
  if (width != width_ || height != height_) {
    resized = Bitmap(width, height);
    stretch_whole(shown, resized);
    source = &resized;
    x = y = 0;
  }
  copy_to_rows24(*source, x, y, rows, width, height, stride);
  return TGL_OK;
}

int RasterRenderer::render(const RenderRequest& request, TGL_IMAGE& frame) {
  // Must come before compose, because a changed window size replaces the buffers and picture
  // records.
  if (!follow_window()) return TGL_ERROR_OUT_OF_MEMORY;
  const int stride = padded_stride(frame.width, 24);
  const PixelRows rows{frame.pixels, frame.width, frame.height, stride, 3};
  Composition composition = compose(request, rows, frame.format, frame.width);
  {
    Painter painter(*composition.buffer);
    draw_overlays(painter, face_.get(), composition.scene, request.text1, request.text2);
  }
  return show_or_copy_back(frame.pixels, frame.width, frame.height, stride);
}

int RasterRenderer::render_turned(const RenderRequest& request, TGL_IMAGE*& frame) {
  if (!follow_window()) return TGL_ERROR_OUT_OF_MEMORY;
  const int stride = padded_stride(frame->width, 24);
  const PixelRows rows{frame->pixels, frame->width, frame->height, stride, 3};
  Composition composition = compose(request, rows, frame->format, frame->width);
  const int side = buffer1_.width();
  // A quarter turn gives a picture of height_ by width_, which fits only the traded record. For
  // 800 x 600 it is 600 x 800 and is taken from (100, 0) in the square.
  OwnedImage& result = shows_square_ ? turned_picture_ : picture_;
  TGL_IMAGE& record = result.record();
  const int x = shows_square_ ? (side - height_) / 2 : 0;
  const int y = shows_square_ ? (side - width_) / 2 : 0;
  // The copy is taken before draw_overlays, so the returned picture lacks those overlays; mode 2
  // edges, drawn in compose, are in it. The overlays go only into the back buffer, which update
  // can present.
  copy_to_rows24(*composition.buffer, x, y, record.pixels, record.width, record.height,
                 padded_stride(record.width, 24));
  record.timestamp = frame->timestamp;
  record.format = frame->format;
  {
    Painter painter(*composition.buffer);
    draw_overlays(painter, face_.get(), composition.scene, nullptr, nullptr);
  }
  // The caller's pointer now refers to a record the renderer owns; a later call may overwrite its
  // pixels, and a resize or the renderer's end frees them.
  frame = &record;
  return TGL_OK;
}

// Presents the last composition again without rendering; off-screen there is nothing to do, and it
// reports success.
int RasterRenderer::update() {
  if (!window_) return TGL_OK;
  return window_->present(shown_part()) ? TGL_OK : TGL_ERROR_WINDOW;
}

}  // namespace tgl
