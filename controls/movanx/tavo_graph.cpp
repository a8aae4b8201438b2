// The drawing layer over the video.
#include "tavo_graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <win/clock.h>
#include <win/native_surface.h>

#include "pixel_rows.h"

namespace {

// Panning and zooming out keep this much of the picture inside the centred area.
constexpr int kept_inside = 40;
// Zooming in stops at this many times the fitted size, where the visible part would be under a pixel.
constexpr int max_zoom = 100;

// Expiry compares two readings of this clock, so a change of the wall time can neither keep a
// temporary shape nor drop it early.
int64_t monotonic_clock() { return int64_t(win::monotonic_ms()); }

// Ends a drawing context with its scope, on early returns too. Contexts here are short-lived, one
// per drawing step, so no clip, scale or operator leaks into the next step.
struct CairoDestroy {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using Cairo = std::unique_ptr<cairo_t, CairoDestroy>;

Cairo draw_into(cairo_surface_t* surface) { return Cairo(cairo_create(surface)); }

}  // namespace

// A null clock selects the monotonic one; a caller that passes its own decides when temporary
// shapes expire.
TavoGraph::TavoGraph(Clock clock) : clock_(clock != nullptr ? clock : monotonic_clock) {}

// Starts from nothing each time: shapes, zoom and temporary mode are reset, while tool, colour and
// thickness stay. Pixels then go from video_ (last frame) and layer_ (shapes) into composed_, all
// at video size, and from there scaled into display_, which the window gets. With a size of zero
// or less the object stays torn down and the drawing calls do nothing.
void TavoGraph::Setup(HWND window, int left, int top, int displayWidth, int displayHeight, int videoWidth,
                      int videoHeight) {
  Teardown();
  if (displayWidth <= 0 || displayHeight <= 0 || videoWidth <= 0 || videoHeight <= 0) return;
  window_ = window;
  left_ = left;
  top_ = top;
  display_width_ = displayWidth;
  display_height_ = displayHeight;
  video_width_ = videoWidth;
  video_height_ = videoHeight;
  fit();
  video_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, videoWidth, videoHeight));
  layer_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, videoWidth, videoHeight));
  composed_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, videoWidth, videoHeight));
  display_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, displayWidth, displayHeight));
  // Cairo reports a failed creation through the surface's status, not a null pointer. One failure
  // undoes all four, because is_set_up() looks at composed_ alone and stands for the whole set.
  for (cairo_surface_t* surface : {video_.get(), layer_.get(), composed_.get(), display_.get()}) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      Teardown();
      return;
    }
  }
  presenter_ = std::make_unique<tgl::WindowPresenter>(win::render_target_of(window));
  temporary_ = false;
  has_frame_ = false;
  cairo_region_destroy(layer_region_);
  layer_region_ = cairo_region_create();
}

// Fits by height when the video is narrower than the display, otherwise by width. A 2000 x 1000
// video in 800 x 600 becomes 800 x 400 with image_ at {0, 100, 800, 500} and both scales 2.5. Zoom
// and pan are lost, since image_ is set back to the centred area. The minimum of 1 keeps later
// divisions by the fitted size valid.
void TavoGraph::fit() {
  const float ratio = float(video_width_) / float(video_height_);
  if (ratio <= float(display_width_) / float(display_height_)) {
    fitted_width_ = std::max(1, int(float(display_height_) * ratio));
    fitted_height_ = display_height_;
  } else {
    fitted_width_ = display_width_;
    fitted_height_ = std::max(1, int(float(display_width_) / ratio));
  }
  image_ = centred_area();
  sx_ = float(double(video_width_) / fitted_width_);
  sy_ = float(double(video_height_) / fitted_height_);
}

// Can run repeatedly, as Setup and the destructor both call it. The surfaces and has_frame_ go
// under the composed lock, so a CopyComposed in progress finishes first and a later one returns
// null.
void TavoGraph::Teardown() {
  shapes_.clear();
  current_path_.clear();
  dragging_ = false;
  presenter_.reset();
  std::lock_guard guard(composed_lock_);
  video_.reset();
  layer_.reset();
  composed_.reset();
  display_.reset();
  has_frame_ = false;
  cairo_region_destroy(layer_region_);
  layer_region_ = nullptr;
}

void TavoGraph::SetDisplayRect(int left, int top, int right, int bottom) {
  left_ = left;
  top_ = top;
  const int width = right - left;
  const int height = bottom - top;
  // A mere move, or a size given before Setup, is just stored; a new position takes effect with
  // the next present.
  if (!is_set_up() || (width == display_width_ && height == display_height_)) {
    display_width_ = width;
    display_height_ = height;
    return;
  }
  // A resized rectangle while a picture is shown: the picture is fitted anew, and the shapes, kept in
  // fitted coordinates, with it.
  if (width <= 0 || height <= 0) return;
  Surface display(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  if (cairo_surface_status(display.get()) != CAIRO_STATUS_SUCCESS) return;
  // The old fitted size is saved before fit() overwrites it, as the shapes are scaled by new over
  // old: with the width going from 800 to 400, x = 300 becomes 150. The layer is redrawn
  // afterwards because its drawing uses the new sx_ and sy_. Nothing is presented here.
  const int old_width = fitted_width_;
  const int old_height = fitted_height_;
  display_ = std::move(display);
  display_width_ = width;
  display_height_ = height;
  fit();
  for (DRAW_SHAPE& shape : shapes_) {
    for (auto [x, y] : {std::pair{&shape.x1, &shape.y1}, {&shape.x2, &shape.y2}, {&shape.x3, &shape.y3}}) {
      *x = int(int64_t(*x) * fitted_width_ / old_width);
      *y = int(int64_t(*y) * fitted_height_ / old_height);
    }
  }
  rebuild_layer();
  compose();
}

// Packs an opaque ARGB value, keeping the low 8 bits of each part: (255, 128, 0) gives 0xFFFF8000,
// and 256 counts as 0.
void TavoGraph::SetColor(int r, int g, int b) {
  colour_ = 0xFF000000u | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// Splits the spare space evenly. When it is odd, the extra pixel falls inside the area: a display
// of 801 with a fitted width of 800 gives 0 to 801.
TavoGraph::Rect TavoGraph::centred_area() const {
  const int left = (display_width_ - fitted_width_) / 2;
  const int top = (display_height_ - fitted_height_) / 2;
  return {left, top, display_width_ - left, display_height_ - top};
}

void TavoGraph::Recentre() {
  image_ = centred_area();
  Present(false, 0);
}

// Tests the zoomed and panned rectangle, edges included, so a part of it that lies outside the
// centred area and is clipped away still counts as a hit.
bool TavoGraph::HitTest(int x, int y) const {
  // The host gives window points; the picture lies in display coordinates.
  const int dx = x - left_;
  const int dy = y - top_;
  return is_set_up() && image_.left <= dx && dx <= image_.right && image_.top <= dy && dy <= image_.bottom;
}

// Shifts the image without resizing it. With a centred area from 0 to 800 and an 800 wide image
// panned to -900..-100, the right edge is put back to 40 and the left one to -760. The two axes
// are handled separately.
void TavoGraph::keep_inside_centred_area() {
  const Rect area = centred_area();
  const int width = image_.right - image_.left;
  const int height = image_.bottom - image_.top;
  if (image_.right < area.left + kept_inside) {
    image_.right = area.left + kept_inside;
    image_.left = image_.right - width;
  } else if (image_.left > area.right - kept_inside) {
    image_.left = area.right - kept_inside;
    image_.right = image_.left + width;
  }
  if (image_.bottom < area.top + kept_inside) {
    image_.bottom = area.top + kept_inside;
    image_.top = image_.bottom - height;
  } else if (image_.top > area.bottom - kept_inside) {
    image_.top = area.bottom - kept_inside;
    image_.bottom = image_.top + height;
  }
}

void TavoGraph::Pan(int dx, int dy) {
  if (!is_set_up()) return;
  image_.left += dx;
  image_.right += dx;
  image_.top += dy;
  image_.bottom += dy;
  keep_inside_centred_area();
  Present(false, 0);
}

// Undoes position, pan and zoom, so a shape keeps its place on the picture whatever the view was
// when it was drawn. With a fitted width of 800, an image 1600 wide and image_.left at -400, a
// point 200 right of left_ becomes (200 + 400) * 0.5 = 300; sx_ later takes that to video pixels.
void TavoGraph::to_fitted(int x, int y, int& fx, int& fy) const {
  const int width = std::max(1, image_.right - image_.left);
  const int height = std::max(1, image_.bottom - image_.top);
  fx = int((x - left_ - image_.left) * (double(fitted_width_) / width));
  fy = int((y - top_ - image_.top) * (double(fitted_height_) / height));
}

// Takes the tool settings and the last tracked points as they are now. The creation time is the
// moment of this call, so a finished shape's expiry runs from its release, not from the start of
// the drag. The path is left empty for the caller to fill.
DRAW_SHAPE TavoGraph::current_shape() const {
  DRAW_SHAPE shape{};
  shape.temporary = temporary_;
  shape.creation = clock_();
  shape.kind = tool_;
  shape.thickness = thickness_;
  shape.colour = colour_;
  shape.x1 = points_[0];
  shape.y1 = points_[1];
  shape.x2 = points_[2];
  shape.y2 = points_[3];
  shape.x3 = points_[4];
  shape.y3 = points_[5];
  return shape;
}

// Adds to what the layer already holds and widens layer_region_ by the shape's extent.
// compose_layer blends just that region, so anything drawn outside it would not show.
void TavoGraph::draw_on_layer(const DRAW_SHAPE& shape) {
  const Cairo cairo = draw_into(layer_.get());
  draw_shape(cairo.get(), shape, sx_, sy_, video_.get());
  const cairo_rectangle_int_t extent = shape_extent(shape, sx_, sy_, video_width_, video_height_);
  cairo_region_union_rectangle(layer_region_, &extent);
}

// The layer is flat pixels, so a single shape cannot be taken out: it is wiped to transparent and
// the list replayed in order, later shapes over earlier ones. A stroke still being dragged is not
// in the list and has to be redrawn by the caller.
void TavoGraph::rebuild_layer() {
  {
    const Cairo cairo = draw_into(layer_.get());
    cairo_set_operator(cairo.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cairo.get());
  }
  cairo_region_destroy(layer_region_);
  layer_region_ = cairo_region_create();
  for (const DRAW_SHAPE& shape : shapes_) draw_on_layer(shape);
}

// Starts again from the clean video picture, so the previous preview of a dragged shape leaves no
// trace. It takes the composed lock itself, and that mutex is not recursive: calling this with the
// lock held would deadlock.
void TavoGraph::compose() {
  std::lock_guard guard(composed_lock_);
  // Both pictures have the same size and format: a plain copy of the memory.
  cairo_surface_flush(video_.get());
  cairo_surface_flush(composed_.get());
  std::memcpy(cairo_image_surface_get_data(composed_.get()), cairo_image_surface_get_data(video_.get()),
              std::size_t(cairo_image_surface_get_stride(video_.get())) * video_height_);
  cairo_surface_mark_dirty(composed_.get());
  compose_layer();
}

void TavoGraph::compose_layer() {
  const Cairo cairo = draw_into(composed_.get());
  // Only where shapes were drawn: blending the whole transparent layer would cost a full pass a frame.
  if (!cairo_region_is_empty(layer_region_)) {
    cairo_set_source_surface(cairo.get(), layer_.get(), 0, 0);
    for (int i = 0; i < cairo_region_num_rectangles(layer_region_); ++i) {
      cairo_rectangle_int_t part;
      cairo_region_get_rectangle(layer_region_, i, &part);
      cairo_rectangle(cairo.get(), part.x, part.y, part.width, part.height);
    }
    cairo_fill(cairo.get());
  }
  // A dragged line or box changes with every move, so its preview goes onto the composed picture
  // and not the layer, from which it could not be erased. Freehand strokes only grow and are
  // already on the layer.
  if (dragging_ && !shape_kind::is_freehand(tool_)) draw_shape(cairo.get(), current_shape(), sx_, sy_, video_.get());
}

void TavoGraph::TrackShape(int x1, int y1, int x2, int y2, int x3, int y3) {
  if (!is_set_up()) return;
  to_fitted(x1, y1, points_[0], points_[1]);
  to_fitted(x2, y2, points_[2], points_[3]);
  to_fitted(x3, y3, points_[4], points_[5]);
  if (!dragging_) {
    dragging_ = true;
    current_path_.clear();
  }
  // These tools have no preview here; text comes through AddText and movement through Pan.
  if (tool_ == shape_kind::pan || tool_ == shape_kind::text) return;
  if (shape_kind::is_freehand(tool_)) {
    // Path points are kept in video pixels, not fitted coordinates, which is why SetDisplayRect
    // leaves paths alone. The first call adds both its start and its second point, later calls
    // just the second.
    const ShapePoint from{points_[0] * sx_, points_[1] * sy_};
    if (current_path_.empty()) current_path_.push_back(from);
    current_path_.push_back({points_[2] * sx_, points_[3] * sy_});
    DRAW_SHAPE stroke = current_shape();
    stroke.path = current_path_;
    draw_on_layer(stroke);
  }
  compose();
  Present(false, 0);
}

void TavoGraph::FinishShape() {
  if (!dragging_) return;
  // Cleared before composing, otherwise the preview would be drawn over the finished shape.
  dragging_ = false;
  DRAW_SHAPE shape = current_shape();
  shape.done = true;
  if (shape_kind::is_freehand(shape.kind)) shape.path = current_path_;
  shapes_.push_back(std::move(shape));
  // The shape was moved into the list, so it is read back from there. A freehand stroke is skipped
  // because TrackShape has already put it on the layer.
  if (!shape_kind::is_freehand(shapes_.back().kind)) draw_on_layer(shapes_.back());
  compose();
  Present(false, 0);
}

// Borrows colour, creation time and temporary mode from current_shape, then replaces the kind and
// first point, so it works whatever tool is chosen.
void TavoGraph::AddText(const char16_t* text, int x, int y, const LOGFONTW& font) {
  if (!is_set_up() || text == nullptr) return;
  DRAW_SHAPE shape = current_shape();
  to_fitted(x, y, shape.x1, shape.y1);
  shape.kind = shape_kind::text;
  shape.font = font;
  shape.text = text;
  shape.done = true;
  shapes_.push_back(std::move(shape));
  draw_on_layer(shapes_.back());
  compose();
  Present(false, 0);
}

void TavoGraph::Undo() {
  if (shapes_.empty() || !is_set_up()) return;
  shapes_.pop_back();
  rebuild_layer();
  compose();
  Present(false, 0);
}

void TavoGraph::Clear() {
  if (!is_set_up()) return;
  shapes_.clear();
  rebuild_layer();
  compose();
  Present(false, 0);
}

// Shapes go when this is called, not by a timer of their own: with 3000 ms, one made at 10000 is
// removed by the first call at 13000 or later. Without a removal nothing is redrawn.
void TavoGraph::ExpireShapes() {
  if (!is_set_up()) return;
  const int64_t now = clock_();
  const std::size_t before = shapes_.size();
  shapes_.remove_if([&](const DRAW_SHAPE& shape) { return shape.temporary && now - shape.creation >= expiry_ms_; });
  if (shapes_.size() == before) return;
  rebuild_layer();
  // The rebuild has wiped the unfinished stroke too, so it is put back from its path.
  if (dragging_ && shape_kind::is_freehand(tool_) && !current_path_.empty()) {
    DRAW_SHAPE stroke = current_shape();
    stroke.path = current_path_;
    draw_on_layer(stroke);
  }
  compose();
  Present(false, 0);
}

int TavoGraph::CountShapes() const {
  return int(std::count_if(shapes_.begin(), shapes_.end(),
                           [](const DRAW_SHAPE& shape) { return shape.kind != shape_kind::snapshot; }));
}

void TavoGraph::Present(bool zoom, short delta) {
  if (!is_set_up()) return;
  if (zoom) {
    // The step is 5% of the video size, not of the present image, and is taken on both sides. A
    // 2000 x 1000 video gives 100 and 50, so {0, 100, 800, 500} becomes {-100, 50, 900, 550}
    // zooming in or {100, 150, 700, 450} zooming out. A delta of 0 zooms out.
    const int d = int(video_width_ * 0.05);
    const int e = int(video_height_ * 0.05);
    const int width = image_.right - image_.left;
    const int height = image_.bottom - image_.top;
    if (delta <= 0) {
      // The size left over must be at least one step on both sides, so the image cannot shrink to
      // nothing or turn over. Shrinking can pull a panned image out of reach, hence the check
      // after it; growing cannot.
      if (width - 2 * d >= 2 * d && height - 2 * e >= 2 * e) {
        image_ = {image_.left + d, image_.top + e, image_.right - d, image_.bottom - e};
        keep_inside_centred_area();
      }
    } else if (width + 2 * d <= max_zoom * fitted_width_ && height + 2 * e <= max_zoom * fitted_height_) {
      image_ = {image_.left - d, image_.top - e, image_.right + d, image_.bottom + e};
    }
  }
  render_display();
  show_display();
}

void TavoGraph::render_display() {
  const Cairo cairo = draw_into(display_.get());
  cairo_set_source_rgb(cairo.get(), 0, 0, 0);
  cairo_paint(cairo.get());
  const Rect area = centred_area();
  // The clip is set in display coordinates, before the translation and scaling, and keeps a zoomed
  // picture off the black bars.
  cairo_rectangle(cairo.get(), area.left, area.top, area.right - area.left, area.bottom - area.top);
  cairo_clip(cairo.get());
  const double width = image_.right - image_.left;
  const double height = image_.bottom - image_.top;
  cairo_translate(cairo.get(), image_.left, image_.top);
  cairo_scale(cairo.get(), width / video_width_, height / video_height_);
  std::lock_guard guard(composed_lock_);
  cairo_set_source_surface(cairo.get(), composed_.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cairo.get()), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cairo.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cairo.get());
  cairo_surface_flush(display_.get());
}

void TavoGraph::show_display() {
  if (!presenter_) return;
  presenter_->present_at(cairo_image_surface_get_data(display_.get()), display_width_, display_height_,
                         cairo_image_surface_get_stride(display_.get()), left_, top_);
}

void TavoGraph::ClearWindow() {
  if (!presenter_ || display_width_ <= 0 || display_height_ <= 0) return;
  std::vector<uint32_t> black(std::size_t(display_width_) * display_height_, 0);
  presenter_->present_at(reinterpret_cast<const uint8_t*>(black.data()), display_width_, display_height_,
                         display_width_ * 4, left_, top_);
}

// Reads display_ and not the composed picture, so zoom and pan are included and the bars left out.
// render_display must have run for the current frame.
void TavoGraph::fitted_picture_rows(uint8_t* rows, int stride) const {
  const Rect area = centred_area();
  surface_to_rows(display_.get(), area.left, area.top, fitted_width_, fitted_height_, rows, stride);
}

// The block at *bgr must come from malloc, as recording may reallocate it; the caller goes on with
// the pointer and sizes handed back.
void TavoGraph::ComposeFrame(int* width, int* height, uint8_t** bgr, bool stretch, bool record) {
  if (!is_set_up() || width == nullptr || height == nullptr || bgr == nullptr || *bgr == nullptr) return;
  if (*width == video_width_ && *height == video_height_) {
    // At equal size one pass fills both pictures and the layer follows under the same lock. The
    // other branch leaves locking to compose().
    std::lock_guard guard(composed_lock_);
    rows_to_surface(*bgr, padded_stride(*width), video_.get(), composed_.get());
    compose_layer();
  } else {
    // A frame of another size is stretched to the video size.
    Surface frame(cairo_image_surface_create(CAIRO_FORMAT_RGB24, *width, *height), cairo_surface_destroy);
    rows_to_surface(*bgr, padded_stride(*width), frame.get());
    const Cairo cairo = draw_into(video_.get());
    cairo_scale(cairo.get(), double(video_width_) / *width, double(video_height_) / *height);
    cairo_set_source_surface(cairo.get(), frame.get(), 0, 0);
    cairo_paint(cairo.get());
    compose();
  }
  {
    std::lock_guard guard(composed_lock_);
    has_frame_ = true;
  }
  // Has to come before the copy below, since a stretched recording takes its rows from display_.
  Present(false, 0);
  if (!record) return;
  const int out_width = stretch ? fitted_width_ : video_width_;
  const int out_height = stretch ? fitted_height_ : video_height_;
  const std::size_t needed = std::size_t(padded_stride(out_width)) * out_height;
  // A 2000 x 1000 frame stretched to 800 x 400 fits the block it came in; a frame smaller than the
  // output needs a larger one.
  if (needed > std::size_t(padded_stride(*width)) * *height) {
    // The old block and its size stay when no larger block can be had.
    auto* larger = static_cast<uint8_t*>(std::realloc(*bgr, needed));
    if (larger == nullptr) return;
    *bgr = larger;
  }
  if (stretch) {
    fitted_picture_rows(*bgr, padded_stride(out_width));
  } else {
    std::lock_guard guard(composed_lock_);
    surface_to_rows(composed_.get(), 0, 0, out_width, out_height, *bgr, padded_stride(out_width));
  }
  *width = out_width;
  *height = out_height;
}

// Shows the ready-fitted picture centred at its own size, without zoom, pan or shapes. The full
// picture is kept for CopyComposed when it matches the video size; otherwise the earlier one
// stays.
void TavoGraph::ShowPlayback(const uint8_t* full, int fullWidth, int fullHeight, const uint8_t* display,
                             int displayWidth, int displayHeight) {
  if (!is_set_up() || full == nullptr || display == nullptr) return;
  if (fullWidth == video_width_ && fullHeight == video_height_) {
    std::lock_guard guard(composed_lock_);
    rows_to_surface(full, padded_stride(fullWidth), composed_.get());
    has_frame_ = true;
  }
  Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, displayWidth, displayHeight), cairo_surface_destroy);
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return;
  rows_to_surface(display, padded_stride(displayWidth), picture.get());
  {
    const Cairo cairo = draw_into(display_.get());
    cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    cairo_paint(cairo.get());
    cairo_set_source_surface(cairo.get(), picture.get(), (display_width_ - displayWidth) / 2,
                             (display_height_ - displayHeight) / 2);
    cairo_paint(cairo.get());
  }
  cairo_surface_flush(display_.get());
  show_display();
}

// The caller frees the block. Its rows are not padded, unlike those of ComposeFrame: 638 pixels
// take 1914 bytes. On a null return the sizes are left untouched.
uint8_t* TavoGraph::CopyComposed(int* width, int* height) {
  std::lock_guard guard(composed_lock_);
  if (!has_frame_ || composed_ == nullptr) return nullptr;
  auto* rows = static_cast<uint8_t*>(std::malloc(std::size_t(video_width_) * video_height_ * 3));
  if (rows == nullptr) return nullptr;
  surface_to_rows(composed_.get(), 0, 0, video_width_, video_height_, rows, video_width_ * 3);
  *width = video_width_;
  *height = video_height_;
  return rows;
}
