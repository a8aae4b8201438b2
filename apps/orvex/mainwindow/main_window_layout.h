// Geometry of the main window's picture panel and side panel: display sizes by mode, centring,
// the side panel's start and drag rectangles, and which mouse events the panel keeps.
#pragma once

#include <win/types.h>

#include <string_view>

namespace main_window_layout {

// Display modes of the picture views.
inline constexpr int kModeOneToOne = 0;
inline constexpr int kModeFitWidth = 1;
inline constexpr int kModeFitHeight = 2;

// Side panel bounds while dragging, and its width when none is stored.
inline constexpr int kPanelMinWidth = 70;
inline constexpr int kPanelMaxWidth = 1000;
inline constexpr int kPanelDefaultWidth = 200;
inline constexpr int kMaskInset = 30;
inline constexpr int kGripWidth = 6;
// The tool panel on the right; its shadow runs along its left edge.
inline constexpr int kToolPanelShadowOffset = 260;
inline constexpr int kStartTop = 40;

int Width(const RECT& rc);
int Height(const RECT& rc);
bool Contains(const RECT& rc, POINT pt);

// Size of the main view inside the panel. view_mode 1 or 2 (a frame tool in progress) fits the
// whole picture, enlarging a small one; otherwise modes 1 and 2 only ever shrink.
SIZE MainViewSize(SIZE image, SIZE panel, int display_mode, int view_mode);
// Size of the edge-adjustment view: a picture that fits keeps its size; mode 0 fits a large one.
SIZE EdgeViewSize(SIZE image, SIZE panel, int display_mode);
// The rectangle of that size centred in the panel (halves truncated).
RECT CenterInPanel(const RECT& panel, SIZE size);

// The side panel's width from its stored text; 0 (unset) in the video start mode.
int StoredPanelWidth(std::u16string_view text, bool video_start);

struct SidePanelRects {
  RECT menu;    // TelescopicMenu
  RECT mask;    // TelescopicMenuMask
  RECT grip;    // MouseArea
  RECT shadow;  // FileListShadowVer
};
// Start layout from the stored width (0 or unusable: the default width).
SidePanelRects StartPanels(int stored_width, int background_width, int background_height);

struct SplitterRects {
  RECT menu;
  RECT mask;
  RECT grip;
};
// The panel while its grip is dragged from start_x (panel width start_width) to x.
SplitterRects DragSplitter(int start_width, int start_x, int x, int title_height, int bottom);

// Wheel zoom is off while the frame-select, cut and rotate tools are in use.
bool WheelZoomAllowed(int edit_tool);
// The part of the picture panel a playing video covers: right of the side panel unless the
// window was started for videos.
RECT VideoArea(const RECT& image_panel, int side_panel_right, bool video_start);

}  // namespace main_window_layout
