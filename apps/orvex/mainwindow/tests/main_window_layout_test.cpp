// The picture panel's geometry by table: display sizes per mode and tool, centring, the side
// panel's start and drag rectangles, wheel zoom and the video area.
#include "main_window_layout.h"

#include <QString>
#include <gtest/gtest.h>

// Comparisons and printing for the window types, found by argument lookup in the global namespace.
bool operator==(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }
bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Prints a size as 1000x750, both in failed comparisons and where a test adds the picture's size
// to its message.
std::ostream& operator<<(std::ostream& out, SIZE s) { return out << s.cx << "x" << s.cy; }
std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

using namespace main_window_layout;

// The frame and cut tools enlarge a small picture by the smaller ratio: 400 x 300 in 1000 x 800
// grows by 2.5 to 1000 x 750. Without them only a side larger than the panel causes scaling, so
// 600 x 3000 keeps its size when fitting the width. 4608 x 1728 scaled to height 800 would be 2133
// wide, so the width decides and gives 1000 x 375. A side of zero or less gives 0 x 0.
TEST(MainWindowLayout, MainViewSizeByModeAndTool) {
  const SIZE panel{1000, 800};
  struct Case {
    const char* what;
    SIZE image;
    int mode;
    int view_mode;
    SIZE expected;
  } cases[] = {
      {"small picture keeps its size, one to one", {400, 300}, kModeOneToOne, 0, {400, 300}},
      {"small picture keeps its size, fit width", {400, 300}, kModeFitWidth, 0, {400, 300}},
      {"small picture keeps its size, fit height", {400, 300}, kModeFitHeight, 0, {400, 300}},
      {"small picture enlarged by the frame tool", {400, 300}, kModeFitHeight, 1, {1000, 750}},
      {"small picture enlarged by the cut tool", {400, 200}, kModeOneToOne, 2, {1000, 500}},
      {"other view modes do not fit", {400, 300}, kModeOneToOne, 13, {400, 300}},
      {"large picture one to one", {4608, 3456}, kModeOneToOne, 0, {4608, 3456}},
      {"wide picture fit width", {2000, 1000}, kModeFitWidth, 0, {1000, 500}},
      {"tall narrow picture fit width keeps its size", {600, 3000}, kModeFitWidth, 0, {600, 3000}},
      {"tall picture fit height", {1600, 3200}, kModeFitHeight, 0, {400, 800}},
      {"wide picture only as tall as the panel keeps its size", {3000, 800}, kModeFitHeight, 0, {3000, 800}},
      // Scaled to the panel's height it is still too wide: both sides fit, aspect kept.
      {"wide and tall picture fit height keeps its aspect", {4608, 1728}, kModeFitHeight, 0, {1000, 375}},
      {"camera page fit height", {4608, 3456}, kModeFitHeight, 0, {1000, 750}},
      {"empty picture", {0, 300}, kModeFitHeight, 0, {0, 0}},
      {"negative picture", {-5, 300}, kModeFitWidth, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainViewSize(c.image, panel, c.mode, c.view_mode), c.expected) << c.what;
  }
}

// Unlike the main view, a large picture is fitted even one to one, and the unlisted mode 7 gives
// the same result. 4000 x 1000 fitted to the height becomes 3200 x 800; its width is then cut to
// the panel's 1000 while the height stays 800.
TEST(MainWindowLayout, EdgeViewFitsLargePicturesInEveryMode) {
  const SIZE panel{1000, 800};
  struct Case {
    SIZE image;
    int mode;
    SIZE expected;
  } cases[] = {
      {{400, 300}, kModeOneToOne, {400, 300}},
      {{1000, 800}, kModeFitWidth, {1000, 800}},
      {{2000, 1000}, kModeFitWidth, {1000, 500}},
      {{1600, 3200}, kModeFitHeight, {400, 800}},
      {{4000, 1000}, kModeFitHeight, {1000, 800}},
      {{4608, 3456}, kModeOneToOne, {1000, 750}},
      {{4608, 3456}, 7, {1000, 750}},
      {{0, 0}, kModeOneToOne, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(EdgeViewSize(c.image, panel, c.mode), c.expected) << c.image << " " << c.mode;
}

TEST(MainWindowLayout, CentringTruncatesHalves) {
  // The panel is 1001 x 801, so its centre is 100 + 500 and 40 + 400 after truncation, or (600,
  // 440). Half the picture, 200 and 150, is taken to each side.
  EXPECT_EQ(CenterInPanel({100, 40, 1101, 841}, {400, 300}), (RECT{400, 290, 800, 590}));
  // Odd sizes lose a pixel on each side rather than shifting.
  EXPECT_EQ(CenterInPanel({0, 0, 1000, 800}, {401, 301}), (RECT{300, 250, 700, 550}));
  // An empty picture in an empty panel gives an empty rectangle at the panel's corner.
  EXPECT_EQ(CenterInPanel({10, 10, 10, 10}, {0, 0}), (RECT{10, 10, 10, 10}));
}

// Text without a positive leading number falls back to 200, and so does any stored width while
// video is shown. A positive number is kept between 70 and 1000: "20" becomes 70 and "99999"
// becomes 1000, while "320px" counts as 320.
TEST(MainWindowLayout, SidePanelStartsFromTheStoredWidth) {
  struct Case {
    const char16_t* stored;
    bool video;
    int menu_right;
    int mask_left;
  } cases[] = {
      {u"", false, 200, 170},    {u"0", false, 200, 170},     {u"abc", false, 200, 170},
      {u"320", false, 320, 290}, {u"320px", false, 320, 290}, {u"99999", false, 1000, 970},
      {u"-40", false, 200, 170}, {u"20", false, 70, 40},      {u"320", true, 200, 170},
  };
  for (const Case& c : cases) {
    const SidePanelRects rects = StartPanels(StoredPanelWidth(c.stored, c.video), 1920, 1040);
    SCOPED_TRACE(QString::fromStdU16String(c.stored).toStdString());
    EXPECT_EQ(rects.menu, (RECT{0, 40, c.menu_right, 1040}));
    // The mask covers the last 30 pixels of the menu, and the grip is 6 wide and starts one pixel
    // to its right. Both follow the menu's right edge, whereas the shadow stays at 1660 for every
    // stored width.
    EXPECT_EQ(rects.mask, (RECT{c.mask_left, 40, c.menu_right, 1040}));
    EXPECT_EQ(rects.grip, (RECT{c.menu_right + 1, 40, c.menu_right + 7, 1040}));
    EXPECT_EQ(rects.shadow, (RECT{1660, 40, 1666, 1040}));
  }
}

// The width changes by the distance dragged. Since the grab is at 200 on a panel 200 wide, the new
// width equals x before clamping: 270 stays 270, 30 is raised to 70 and 1050 is lowered to 1000.
// Mask and grip are placed from the clamped edge, so they never part from the menu.
TEST(MainWindowLayout, SplitterDragIsClampedTo70And1000) {
  struct Case {
    int x;
    int menu_right;
    int mask_left;
  } cases[] = {{300, 300, 270},   {100, 100, 70},    {30, 70, 40},   {-500, 70, 40},
               {1050, 1000, 970}, {5000, 1000, 970}, {270, 270, 240}};
  for (const Case& c : cases) {
    // Grabbed at x 200 on a panel 200 wide, dragged to c.x.
    const SplitterRects rects = DragSplitter(200, 200, c.x, 40, 1040);
    EXPECT_EQ(rects.menu, (RECT{0, 40, c.menu_right, 1040})) << c.x;
    EXPECT_EQ(rects.mask, (RECT{c.mask_left, 40, c.menu_right, 1040})) << c.x;
    EXPECT_EQ(rects.grip, (RECT{c.menu_right + 1, 40, c.menu_right + 7, 1040})) << c.x;
  }
}

TEST(MainWindowLayout, WheelZoomAndVideoArea) {
  // Tool 15, the formula tool, still allows zooming with the wheel; tools 1 to 3 do not.
  for (int tool : {0, 4, 15}) EXPECT_TRUE(WheelZoomAllowed(tool)) << tool;
  for (int tool : {1, 2, 3}) EXPECT_FALSE(WheelZoomAllowed(tool)) << tool;
  // The video starts 6 pixels right of the page list, 200 + 6 = 206, and with the last argument
  // true it takes the whole area.
  EXPECT_EQ(VideoArea({0, 40, 1660, 1040}, 200, false), (RECT{206, 40, 1660, 1040}));
  EXPECT_EQ(VideoArea({0, 40, 1660, 1040}, 200, true), (RECT{0, 40, 1660, 1040}));
  // The left and top edges belong to the area, the right edge does not: x 206 is inside and x 1660
  // is outside.
  EXPECT_TRUE(Contains({206, 40, 1660, 1040}, {206, 40}));
  EXPECT_FALSE(Contains({206, 40, 1660, 1040}, {1660, 500}));
}

}  // namespace
