// Geometry of the main window's picture panel and side panel.
#include "main_window_layout.h"

#include <conctrl_ini.h>
#include <win/text.h>

#include <algorithm>

namespace main_window_layout {

// Computes sizes and rectangles for the picture views, the side panel and its splitter, purely
// from the arguments and the header's constants. A view's size comes first, from picture, panel
// and mode; CenterInPanel can then place it. Start-up and dragging build menu, mask and grip by
// the same offsets from the panel width, so the two must be changed together.
int Width(const RECT& rc) { return rc.right - rc.left; }
int Height(const RECT& rc) { return rc.bottom - rc.top; }
bool Contains(const RECT& rc, POINT pt) {
  // Right and bottom edges lie outside, so two rectangles sharing an edge never both claim a
  // point.
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

namespace {

SIZE Scaled(SIZE image, float scale) {
  return {static_cast<LONG>(static_cast<float>(image.cx) * scale),
          static_cast<LONG>(static_cast<float>(image.cy) * scale)};
}

float FitScale(SIZE image, SIZE panel) {
  // The smaller ratio makes both sides fit: 1000x500 in a 500x400 panel gives min(0.5, 0.8) = 0.5.
  // Callers must rule out zero sides first.
  return std::min(static_cast<float>(panel.cx) / static_cast<float>(image.cx),
                  static_cast<float>(panel.cy) / static_cast<float>(image.cy));
}

LONG Ratio(LONG value, LONG numerator, LONG denominator) {
  // Multiplying as float keeps large products from overflowing LONG; the cast then drops the
  // fraction.
  return static_cast<LONG>(static_cast<float>(value) * static_cast<float>(numerator) / static_cast<float>(denominator));
}

}  // namespace

SIZE MainViewSize(SIZE image, SIZE panel, int display_mode, int view_mode) {
  if (image.cx <= 0 || image.cy <= 0) return {0, 0};
  if (view_mode == 1 || view_mode == 2) return Scaled(image, FitScale(image, panel));
  switch (display_mode) {
    case kModeFitWidth:
      if (image.cx > panel.cx) return {panel.cx, Ratio(image.cy, panel.cx, image.cx)};
      return image;
    case kModeFitHeight:
      if (image.cy > panel.cy) {
        // A 3000x1000 picture in an 800x500 panel becomes 1500x500 here, still too wide, and ends
        // at about 800x266.
        const SIZE by_height{Ratio(image.cx, panel.cy, image.cy), panel.cy};
        // Still too wide at the panel's height: fit both sides, keeping the page's aspect.
        if (by_height.cx > panel.cx) return Scaled(image, FitScale(image, panel));
        return by_height;
      }
      return image;
    default: return image;
  }
}

SIZE EdgeViewSize(SIZE image, SIZE panel, int display_mode) {
  if (image.cx <= 0 || image.cy <= 0) return {0, 0};
  if (image.cx <= panel.cx && image.cy <= panel.cy) return image;
  switch (display_mode) {
    case kModeFitWidth: return {panel.cx, Ratio(image.cy, panel.cx, image.cx)};
    case kModeFitHeight: return {std::min(panel.cx, Ratio(image.cx, panel.cy, image.cy)), panel.cy};
    default: return Scaled(image, FitScale(image, panel));
  }
}

RECT CenterInPanel(const RECT& panel, SIZE size) {
  const LONG half_w = Width(panel) / 2;
  const LONG half_h = Height(panel) / 2;
  // Each half is truncated on its own: a width of 51 in a panel from 0 to 101 gives 25 to 75, one
  // pixel narrower than asked.
  return {panel.left + half_w - size.cx / 2, panel.top + half_h - size.cy / 2, panel.left + half_w + size.cx / 2,
          panel.top + half_h + size.cy / 2};
}

int StoredPanelWidth(std::u16string_view text, bool video_start) {
  if (video_start) return 0;
  return ParseProfileInt(win::utf16_to_utf8(text));
}

SidePanelRects StartPanels(int stored_width, int background_width, int background_height) {
  // Zero or less means unset and gives 200; a stored 30 is raised to 70, and 5000 is lowered to
  // 1000.
  const int width = stored_width <= 0 ? kPanelDefaultWidth : std::clamp(stored_width, kPanelMinWidth, kPanelMaxWidth);
  SidePanelRects rects{};
  rects.menu = {0, kStartTop, width, background_height};
  rects.mask = {width - kMaskInset, kStartTop, width, background_height};
  rects.grip = {width + 1, kStartTop, width + 1 + kGripWidth, background_height};
  const int shadow_left = background_width - kToolPanelShadowOffset;
  rects.shadow = {shadow_left, kStartTop, shadow_left + kGripWidth, background_height};
  return rects;
}

SplitterRects DragSplitter(int start_width, int start_x, int x, int title_height, int bottom) {
  // Measured from the start of the drag, not the previous move, so clamping builds up no error:
  // width 200 grabbed at 205 and dragged to 300 gives 295.
  const int wanted = start_width + (x - start_x);
  const int width = std::clamp(wanted, kPanelMinWidth, kPanelMaxWidth);
  SplitterRects rects{};
  rects.menu = {0, title_height, width, bottom};
  rects.mask = {width - kMaskInset, title_height, width, bottom};
  rects.grip = {width + 1, title_height, width + 1 + kGripWidth, bottom};
  return rects;
}

bool WheelZoomAllowed(int edit_tool) { return edit_tool != 1 && edit_tool != 2 && edit_tool != 3; }

RECT VideoArea(const RECT& image_panel, int side_panel_right, bool video_start) {
  RECT area = image_panel;
  if (!video_start) area.left = side_panel_right + kGripWidth;
  return area;
}

}  // namespace main_window_layout
