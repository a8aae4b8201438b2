// Preview geometry: angle, wheel zoom, panning and the crop drag of process type 3.
#include <algorithm>

#include <win/native_surface.h>

#include "engine.h"

namespace camvex {

namespace {

// LibTGL draws no larger; past it the rectangles here would stop matching the picture.
constexpr int kMaxZoom = 10000;

}  // namespace

// Derives both rectangles from window size, angle, zoom and pan, so call it after changing any of
// these. It takes view_lock_ itself; the callers here leave their locked block first.
void CDLL_Camvex::recompute_view() {
  SIZE client{};
  win::get_client_size(host_window_, client);
  std::lock_guard view(view_lock_);
  const int W = client.cx, H = client.cy;
  const bool turned = angle_ == 90 || angle_ == 270;
  // A quarter turn swaps the sides. In an 800 x 600 window at zoom 75 the turned picture is 600 *
  // 75 / 100 = 450 wide and 800 * 75 / 100 = 600 high. The 64-bit product cannot overflow at large
  // zooms.
  const int w = static_cast<int>(int64_t(turned ? H : W) * zoom_ / 100);
  const int h = static_cast<int>(int64_t(turned ? W : H) * zoom_ / 100);
  full_rect_.left = static_cast<LONG>(drag_.pan.x - (w - W) / 2.0);
  // Adding w to the already truncated left edge keeps the width exactly w, whatever the rounding
  // did.
  full_rect_.right = full_rect_.left + w;
  full_rect_.top = static_cast<LONG>(drag_.pan.y - (h - H) / 2.0);
  full_rect_.bottom = full_rect_.top + h;
  // With the picture panned right out of the window, left can exceed right: a pan of 900 at 800
  // wide gives 900 and 800. The drag code allows for this when it clamps.
  visible_rect_ = {std::max<LONG>(0, full_rect_.left), std::max<LONG>(0, full_rect_.top),
                   std::min<LONG>(W, full_rect_.right), std::min<LONG>(H, full_rect_.bottom)};
}

CDLL_Camvex::ViewSnapshot CDLL_Camvex::view_snapshot() const {
  // One lock around the whole copy makes the values belong to the same moment.
  std::lock_guard view(view_lock_);
  return {angle_, zoom_, min_zoom_, capture_outline_, overlay_outline_, full_rect_, visible_rect_, drag_.dragging};
}

void CDLL_Camvex::clear_outlines() {
  std::lock_guard view(view_lock_);
  capture_outline_ = {};
  overlay_outline_ = {};
}

int CDLL_Camvex::TAVO_SetAngle(int angle) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return QC_ERR_ANGLE;
  {
    std::lock_guard view(view_lock_);
    // Setting the current angle again keeps the crop; a real change drops it, since the outlines
    // were worked out for the old angle.
    if (angle != angle_) {
      capture_outline_ = {};
      overlay_outline_ = {};
    }
    angle_ = angle;
    if (angle == 90 || angle == 270) {
      // min_zoom_ also records which orientation the zoom is scaled for, so the factor is applied
      // once per change between upright and turned. Truncation can lose a step: 110 becomes 82 and
      // returns as 109.
      if (min_zoom_ == 100) {
        zoom_ = static_cast<int>(zoom_ * 0.75);
        min_zoom_ = 75;
      }
    } else if (min_zoom_ == 75) {
      zoom_ = static_cast<int>(zoom_ / 0.75);
      min_zoom_ = 100;
    }
  }
  recompute_view();
  return QC_ERR_NONE;
}

void CDLL_Camvex::TAVO_OnMouseWheel(int, int delta, int, int) {
  {
    std::lock_guard view(view_lock_);
    if (drag_.dragging) return;
    // The cast recovers the sign when the delta arrives as an unsigned 16-bit word: 65416 is -120.
    // Each call moves the zoom by 10, however large the delta.
    if (static_cast<int16_t>(delta) >= 0)
      zoom_ = std::min(zoom_ + 10, kMaxZoom);
    else if (zoom_ - 10 >= min_zoom_)
      zoom_ -= 10;
  }
  recompute_view();
}

void CDLL_Camvex::TAVO_OnLButtonDown(int keys, int x, int y) {
  if (!device_open_) return;
  POINT cursor{x, y};
  bool move_cursor = false;
  {
    std::lock_guard view(view_lock_);
    if (drag_.dragging) return;
    drag_.dragging = true;
    drag_.panning = true;
    drag_.pan_at_down = drag_.pan;
    // The kind of drag is settled at the press; pressing Ctrl during a pan does not turn it into a
    // crop.
    if (process_type_ == 3 && (keys & MK_CONTROL)) {
      // No rectangle clip for the cursor here: every drag point is clamped into the picture instead.
      drag_.panning = false;
      // std::clamp needs its upper bound not below the lower one, which std::max ensures when the
      // visible rectangle is inverted.
      cursor.x = std::clamp<LONG>(x, visible_rect_.left, std::max(visible_rect_.left, visible_rect_.right));
      cursor.y = std::clamp<LONG>(y, visible_rect_.top, std::max(visible_rect_.top, visible_rect_.bottom));
      move_cursor = true;
    }
    drag_.down = cursor;
    drag_.current = cursor;
  }
  // Both window calls come after the lock is released; one that ran a mouse handler in turn would
  // otherwise meet view_lock_ already held.
  if (move_cursor) win::set_cursor_position(host_window_, cursor);
  win::capture_mouse(host_window_);
}

void CDLL_Camvex::TAVO_OnMouseMove(int keys, int x, int y) {
  bool panned = false;
  {
    std::lock_guard view(view_lock_);
    if (!drag_.dragging || !(keys & MK_LBUTTON)) return;
    if (drag_.panning) {
      drag_.current = {x, y};
      // The pan is worked out from the press point and the pan at that time, so successive moves
      // do not add up errors.
      drag_.pan = {drag_.pan_at_down.x + x - drag_.down.x, drag_.pan_at_down.y + y - drag_.down.y};
      panned = true;
    } else if (keys & MK_CONTROL) {
      x = std::clamp<LONG>(x, visible_rect_.left, std::max(visible_rect_.left, visible_rect_.right));
      y = std::clamp<LONG>(y, visible_rect_.top, std::max(visible_rect_.top, visible_rect_.bottom));
      drag_.current = {x, y};
      const float L = full_rect_.left, T = full_rect_.top, R = full_rect_.right, B = full_rect_.bottom;
      const float D = R - L, E = B - T;
      // An empty picture would make the fractions below divide by zero.
      if (D <= 0 || E <= 0) return;
      // Corners as fractions of the whole picture, not of its visible part, so zoom and pan do not
      // matter to the result.
      const float a = (drag_.down.x - L) / D, b = (drag_.down.y - T) / E, c = (x - L) / D, d = (y - T) / E;
      capture_outline_ = {a, b, c, b, c, d, a, d};
      const float a2 = (R - drag_.down.x) / D, c2 = (R - x) / D, b2 = (B - drag_.down.y) / E, d2 = (B - y) / E;
      Outline turned;
      switch (angle_) {
        // At 90 degrees a drag from (175, 0) to (400, 300) in a picture 450 x 600 gives b = 0, d =
        // 0.5, a2 = 1 and c2 = 0.5: x runs from 0 to 0.5 and y from 0.5 to 1.
        case 90: turned = {b, a2, b, c2, d, c2, d, a2}; break;
        case 180: turned = {a2, b2, c2, b2, c2, d2, a2, d2}; break;
        case 270: turned = {b2, a, b2, c, d2, c, d2, a}; break;
        default: turned = capture_outline_; break;
      }
      // Sorting puts the overlay corners in top left, top right, bottom right, bottom left order
      // whichever way the mouse went. The capture outline keeps the order of the drag.
      const float min_x = std::min({turned[0], turned[2], turned[4], turned[6]});
      const float max_x = std::max({turned[0], turned[2], turned[4], turned[6]});
      const float min_y = std::min({turned[1], turned[3], turned[5], turned[7]});
      const float max_y = std::max({turned[1], turned[3], turned[5], turned[7]});
      overlay_outline_ = {min_x, min_y, max_x, min_y, max_x, max_y, min_x, max_y};
    }
  }
  if (panned) recompute_view();
}

void CDLL_Camvex::TAVO_OnLButtonUp(int, int, int) {
  {
    std::lock_guard view(view_lock_);
    // The mouse is released only if a drag was running, which pairs it with the capture made at
    // the press.
    if (!drag_.dragging) return;
    drag_.dragging = false;
    drag_.panning = false;
  }
  win::release_mouse(host_window_);
}

void CDLL_Camvex::TAVO_OnLButtonDblClk(int, int, int) {
  if (process_type_ == 3) clear_outlines();
}

void CDLL_Camvex::TAVO_OnRButtonUp(int, int, int) {
  {
    std::lock_guard view(view_lock_);
    // Returns to the smallest zoom of the current orientation, 75 or 100, with no pan. The crop
    // outlines stay.
    zoom_ = min_zoom_;
    drag_ = {};
  }
  recompute_view();
}

}  // namespace camvex
