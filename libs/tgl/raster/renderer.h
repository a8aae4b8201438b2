// The raster renderer: the picture transform, overlays, seal and item drawing composed in memory.
#pragma once

#include <memory>

#include <tgl/tgl.h>

#include "raster/bitmap.h"
#include "raster/faces.h"
#include "window_target.h"

namespace tgl {

struct RenderRequest {
  const TGL_TEXT* text1 = nullptr;
  const TGL_TEXT* text2 = nullptr;
  int pan_x = 0;
  int pan_y = 0;
  int outline_count = 0;
  const TGL_OUTLINE* outlines = nullptr;
  int outline_mode = 0;
  int rotation = 0;
  int scale_percent = 100;
};

// A TGL_IMAGE whose pixels are a library block owned by the renderer.
class OwnedImage {
 public:
  OwnedImage() = default;
  OwnedImage(const OwnedImage&) = delete;
  OwnedImage& operator=(const OwnedImage&) = delete;
  ~OwnedImage();
  bool allocate(int width, int height);
  TGL_IMAGE& record() { return record_; }

 private:
  TGL_IMAGE record_{};
};

class RasterRenderer {
 public:
  // Off-screen when target is NULL. Codes: 4 zero-size window, 13 no such window, 11 memory.
  static int start(int width, int height, HWND target, std::unique_ptr<RasterRenderer>& renderer);

  int render(const RenderRequest& request, TGL_IMAGE& frame);
  int render_turned(const RenderRequest& request, TGL_IMAGE*& frame);
  int render_items(int width, int height, uint8_t* bits, int item_count, const TGL_TEXT* items, const RECT* picture_box,
                   const char* picture_path);
  int update();
  int add_seal(TGL_IMAGE& frame, int x_percent, int y_percent, int opacity, const std::string& image_path);

 private:
  RasterRenderer() = default;
  // Back buffers and picture records of this size; false without memory, the sizes kept.
  bool resize(int width, int height);
  // Resizes to the target window's present client size; false when that takes memory there is not.
  bool follow_window();
  // Stretches, draws the turning outlines and turns: the picture lies in the back buffer of the rotation.
  struct Composition;
  Composition compose(const RenderRequest& request, const PixelRows& frame, int frame_format, int frame_width);
  // The window-sized part of the last composition: the whole of buffer 0, or the centre of the square buffer.
  PixelRows shown_part() const;
  int show_or_copy_back(uint8_t* rows, int width, int height, int stride);

  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<WindowTarget> window_;
  Bitmap buffer0_;
  Bitmap buffer1_;
  Bitmap scratch_;
  bool shows_square_ = false;
  OwnedImage picture_;
  OwnedImage turned_picture_;
  FontFace face_;
};

}  // namespace tgl
