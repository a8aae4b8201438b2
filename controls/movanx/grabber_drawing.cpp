// The grabber's drawing slots: tools, annotations, zoom, snapshots and the mouse.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <win/native_surface.h>
#include <win/text.h>

#include "drag_geometry.h"
#include "grabber.h"
#include "picture_conversions.h"

namespace {

// Connects the host's drawing calls and mouse events to graph_, and begins and ends the view that
// camera and playback share. Undo, clear, zoom and the mouse work only with a camera open, which
// this test decides. A press stores the starting point, moves go through drag_step to graph_, and
// the release finishes the shape. Freehand moves are queued first and replayed in draw_live under
// the frame lock, so that strokes and frames don't mix.
bool has_device(int state) {
  return state == CTavoCammerGrabber::device_open || state == CTavoCammerGrabber::recording;
}

}  // namespace

void CTavoCammerGrabber::begin_view(State state, int width, int height) {
  const RECT display = display_;
  graph_.Setup(host_, display.left, display.top, display.right - display.left, display.bottom - display.top, width,
               height);
  // Set last, so that Paint, which skips an idle grabber, doesn't present a graph that is not set
  // up.
  state_ = state;
}

// A stop may come from another thread than the one drawing: the view is torn down between
// pictures, never under one.
void CTavoCammerGrabber::end_view() {
  std::lock_guard frame_guard(frame_lock_);
  // Turned idle before the graph goes, so that later paints and mouse events are ignored.
  state_ = idle;
  graph_.ClearWindow();
  graph_.Teardown();
}

void CTavoCammerGrabber::show_playback(const GRABBER_FRAME_PACKET& packet) {
  std::lock_guard frame_guard(frame_lock_);
  graph_.ShowPlayback(packet.data, packet.width, packet.height, packet.displayData, packet.displayWidth,
                      packet.displayHeight);
}

void CTavoCammerGrabber::SetDisplayRect(RECT rect) {
  display_ = rect;
  graph_.SetDisplayRect(rect.left, rect.top, rect.right, rect.bottom);
}

void CTavoCammerGrabber::Paint(HDC) {
  if (state_.load() != idle) graph_.Present(false, 0);
}

void CTavoCammerGrabber::PutStyle(int tool) { graph_.SetTool(tool); }
void CTavoCammerGrabber::PutColor(int r, int g, int b) { graph_.SetColor(r, g, b); }
void CTavoCammerGrabber::PutThick(int thickness) { graph_.SetThickness(thickness); }
void CTavoCammerGrabber::PutSize(int size) {
  text_size_ = size;
  graph_.SetTextSize(size);
}

void CTavoCammerGrabber::Revoke() {
  if (has_device(state_.load())) graph_.Undo();
}

void CTavoCammerGrabber::Clear() {
  if (has_device(state_.load())) graph_.Clear();
}

void CTavoCammerGrabber::Scale(int delta) {
  // The cast keeps the low 16 bits as a signed number: 120 stays 120, and 65416 becomes -120.
  if (has_device(state_.load())) graph_.Present(true, short(delta));
}

void CTavoCammerGrabber::Redraw() { graph_.Recentre(); }

int CTavoCammerGrabber::GetDrawState() { return graph_.CountShapes(); }

int CTavoCammerGrabber::SetDrawMode(bool temporary, int expiryMs) {
  graph_.SetTemporaryMode(temporary);
  // A negative time leaves the current expiry as it is; 0 is passed on.
  if (expiryMs >= 0) graph_.SetExpiry(expiryMs);
  return 0;
}

int CTavoCammerGrabber::SetDrawParams(const char16_t* text, LOGFONTW font, int x, int y) {
  graph_.AddText(text, x, y, font);
  return 0;
}

int CTavoCammerGrabber::Capture(const char16_t* path) {
  int width = 0;
  int height = 0;
  uint8_t* picture = graph_.CopyComposed(&width, &height);
  if (picture == nullptr) {
    TavoLog::Print(&log_, "Capture() fail, memory allocation failed");
    return FFMPEG_ERROR_MEMORY;
  }
  unsigned long size = 0;
  uint8_t* jpeg = nullptr;
  const int encoded = TJPF_BGR24_TO_JPEG(width, height, picture, &size, &jpeg);
  // The copy from CopyComposed belongs to this method and is done with once encoded, whether or
  // not the encoding worked.
  std::free(picture);
  if (encoded != 0) {
    TavoLog::Print(&log_, "TJPF_BGR24_TO_JPEG() fail, error: %d", encoded);
    return encoded;
  }
  const std::string file = path != nullptr ? win::utf16_to_utf8(path) : std::string();
  int result = 0;
  if (FILE* stream = std::fopen(file.c_str(), "wb")) {
    if (std::fwrite(jpeg, 1, size, stream) != size) {
      TavoLog::Print(&log_, "WriteFile() fail, error: %d", errno);
      result = FFMPEG_ERROR_WRITE_FILE;
    }
    // fclose writes out what is still buffered, so a full disk may show up only here. An earlier
    // write error is kept rather than replaced.
    if (std::fclose(stream) != 0 && result == 0) {
      TavoLog::Print(&log_, "WriteFile() fail, error: %d", errno);
      result = FFMPEG_ERROR_WRITE_FILE;
    }
  } else {
    TavoLog::Print(&log_, "CreateFile() fail, file: %s, error: %d", file.c_str(), errno);
    result = FFMPEG_ERROR_CREATE_FILE;
  }
  std::free(jpeg);
  return result;
}

int CTavoCammerGrabber::OnLButtonDown(UINT, int x, int y) {
  if (!has_device(state_.load())) return 0;
  const int tool = graph_.GetTool();
  // No text box on Linux: text reaches the picture through SetDrawParams.
  if (tool == shape_kind::text || !graph_.HitTest(x, y)) return 0;
  // Points left from before the press would otherwise become part of the new stroke.
  if (shape_kind::is_freehand(tool)) {
    std::lock_guard guard(points_lock_);
    queued_points_.clear();
  }
  button_down_ = true;
  if (tool == shape_kind::pan) {
    anchor_ = {x, y};
  } else {
    start_ = {x, y};
  }
  // With the mouse captured, the release reaches the host even when it happens outside the window.
  win::capture_mouse(host_);
  return 0;
}

void CTavoCammerGrabber::OnMouseMove(UINT flags, int x, int y) {
  if (!has_device(state_.load())) return;
  // Other tools act at once; freehand points have to be queued, as each one adds a piece to the
  // stroke.
  if (!shape_kind::is_freehand(graph_.GetTool())) {
    drag_step(flags, x, y);
    return;
  }
  {
    // The lock ends with this block because draw_live takes it again through replay_points, and a
    // std::mutex can't be locked twice by one thread.
    std::lock_guard guard(points_lock_);
    queued_points_.push_back({flags, x, y});
  }
  draw_live(nullptr, false, false);
}

int CTavoCammerGrabber::OnLButtonUp(UINT, int, int) {
  // A release without an accepted press, such as one that began outside the picture, finishes
  // nothing.
  if (!has_device(state_.load()) || !button_down_) return 0;
  const int tool = graph_.GetTool();
  if (tool != shape_kind::pan && tool != shape_kind::text) graph_.FinishShape();
  button_down_ = false;
  win::release_mouse(host_);
  return 0;
}

void CTavoCammerGrabber::drag_step(UINT flags, int x, int y) {
  if (!button_down_ || (flags & MK_LBUTTON) == 0) return;
  const int tool = graph_.GetTool();
  if (tool == shape_kind::pan) {
    // Each step pans by the distance since the last one: moving x from 100 to 110 and then 115
    // pans by 10 and then 5.
    graph_.Pan(x - anchor_.x, y - anchor_.y);
    anchor_ = {x, y};
    return;
  }
  const DragPoints points = drag_points(tool, flags, start_, {x, y});
  graph_.TrackShape(points.p1.x, points.p1.y, points.p2.x, points.p2.y, points.p3.x, points.p3.y);
  // A freehand segment starts where the last one ended, while other shapes keep stretching from
  // the point of the press.
  if (shape_kind::is_freehand(tool)) start_ = {x, y};
}

void CTavoCammerGrabber::replay_points() {
  std::lock_guard guard(points_lock_);
  // Moves made without the button were queued too; drag_step drops them here.
  for (const QueuedPoint& point : queued_points_) drag_step(point.flags, point.x, point.y);
  queued_points_.clear();
}

void CTavoCammerGrabber::RedrawShapes() {
  replay_points();
  graph_.ExpireShapes();
}

// The annotation text box is not built: the live video window adds text through SetDrawParams.
int CTavoCammerGrabber::OnTextEditChange() { return 0; }
int CTavoCammerGrabber::HideTextEdit() { return 0; }
