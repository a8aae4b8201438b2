// The drawing layer over the video: the picture fitted into the display rectangle with zoom and pan,
// annotations on a transparent layer blended over every frame, and the composed picture that the
// window shows, a snapshot saves and a recording encodes.
#pragma once

#include <cairo.h>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include <tgl/window_presenter.h>
#include <win/types.h>

#include "draw_shape.h"

class TavoGraph {
 public:
  using Clock = int64_t (*)();  // milliseconds

  explicit TavoGraph(Clock clock = nullptr);
  virtual ~TavoGraph() { Teardown(); }
  TavoGraph(const TavoGraph&) = delete;
  TavoGraph& operator=(const TavoGraph&) = delete;

  void Setup(HWND window, int left, int top, int displayWidth, int displayHeight, int videoWidth, int videoHeight);
  void Teardown();
  void SetDisplayRect(int left, int top, int right, int bottom);
  void Recentre();

  void SetTool(int kind) { tool_ = kind; }
  int GetTool() const { return tool_; }
  void SetColor(int r, int g, int b);
  void SetThickness(int thickness) { thickness_ = thickness; }
  void SetTextSize(int size) { text_size_ = size; }
  void SetTemporaryMode(bool temporary) { temporary_ = temporary; }
  void SetExpiry(int ms) { expiry_ms_ = ms; }

  // Whether a host-window point lies on the picture.
  bool HitTest(int x, int y) const;
  // Host-window points of the shape being dragged.
  void TrackShape(int x1, int y1, int x2, int y2, int x3, int y3);
  void FinishShape();
  void AddText(const char16_t* text, int x, int y, const LOGFONTW& font);
  void Undo();
  void Clear();
  void ExpireShapes();
  void Pan(int dx, int dy);
  // An optional zoom step (delta above 0 zooms in), then the picture into the window.
  void Present(bool zoom, short delta);
  // A live frame (BGR24, 4-byte rows): shown; when recording, replaced by the composed picture
  // (the fitted picture as shown when stretching).
  void ComposeFrame(int* width, int* height, uint8_t** bgr, bool stretch, bool record);
  void ShowPlayback(const uint8_t* full, int fullWidth, int fullHeight, const uint8_t* display, int displayWidth,
                    int displayHeight);
  // A malloc copy of the composed picture, BGR24 rows of width x 3 bytes; NULL before the first frame.
  uint8_t* CopyComposed(int* width, int* height);
  int CountShapes() const;
  // Paints the display rectangle black, as a host window with no picture shows it.
  void ClearWindow();

  struct Rect {
    int left, top, right, bottom;
  };
  Rect image_rect() const { return image_; }
  int fitted_width() const { return fitted_width_; }
  int fitted_height() const { return fitted_height_; }
  float scale_x() const { return sx_; }
  float scale_y() const { return sy_; }
  const std::list<DRAW_SHAPE>& shapes() const { return shapes_; }

 private:
  using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

  bool is_set_up() const { return composed_ != nullptr; }
  // The fitted size, the centred image rectangle and the scale factors for the present sizes.
  void fit();
  Rect centred_area() const;
  void keep_inside_centred_area();
  void to_fitted(int x, int y, int& fx, int& fy) const;
  DRAW_SHAPE current_shape() const;
  void draw_on_layer(const DRAW_SHAPE& shape);
  void rebuild_layer();
  // The video picture and the layer (and the shape being dragged) into the composed picture.
  void compose();
  // The layer and the shape being dragged over the composed picture; with the composed lock held.
  void compose_layer();
  void render_display();
  void show_display();
  void fitted_picture_rows(uint8_t* rows, int stride) const;

  Clock clock_;
  HWND window_ = nullptr;
  std::unique_ptr<tgl::WindowPresenter> presenter_;
  int left_ = 0, top_ = 0, display_width_ = 0, display_height_ = 0;
  int video_width_ = 0, video_height_ = 0;
  int fitted_width_ = 0, fitted_height_ = 0;
  float sx_ = 1, sy_ = 1;
  Rect image_{};

  Surface video_{nullptr, cairo_surface_destroy};
  Surface layer_{nullptr, cairo_surface_destroy};
  Surface composed_{nullptr, cairo_surface_destroy};
  Surface display_{nullptr, cairo_surface_destroy};
  mutable std::mutex composed_lock_;
  bool has_frame_ = false;
  cairo_region_t* layer_region_ = nullptr;  // where shapes are drawn on the layer

  int tool_ = shape_kind::pan;
  int text_size_ = 25;
  int thickness_ = 2;
  uint32_t colour_ = 0xFFFF0000u;
  bool temporary_ = false;
  int expiry_ms_ = 3000;
  int points_[6] = {};
  std::list<DRAW_SHAPE> shapes_;
  std::vector<ShapePoint> current_path_;
  bool dragging_ = false;
};
