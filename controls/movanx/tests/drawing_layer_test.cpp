// The drawing layer: fitting, hit tests, zoom and pan limits, expiry, the shape list and golden
// pictures of every shape kind, composed without a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <tgl/memory_surface.h>
#include <win/messages.h>
#include <win/native_surface.h>

#include "drag_geometry.h"
#include "picture_compare.h"
#include "pixel_rows.h"
#include "tavo_graph.h"

namespace {

using movanx_test::Picture;

// Milliseconds that move only when a test sets them. The value outlives a test, so a test that
// uses the clock sets it first.
int64_t fake_now = 0;
int64_t fake_clock() { return fake_now; }

// A frame in the layout the grabber hands over: BGR24 rows padded to 4 bytes, a diagonal ramp.
std::vector<uint8_t> ramp_frame(int width, int height) {
  std::vector<uint8_t> rows(std::size_t(padded_stride(width)) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = rows.data() + std::size_t(y) * padded_stride(width) + x * 3;
      pixel[0] = uint8_t(60 + x * 120 / width);
      pixel[1] = uint8_t(60 + y * 120 / height);
      pixel[2] = 90;
    }
  }
  return rows;
}

// ComposeFrame takes the size and the block by address, so it gets copies and the caller's rows
// can be shown again. The block comes from malloc, and whichever pointer is in it after the call
// is freed.
void show_frame(TavoGraph& graph, std::vector<uint8_t>& rows, int width, int height) {
  auto* block = static_cast<uint8_t*>(std::malloc(rows.size()));
  std::memcpy(block, rows.data(), rows.size());
  int w = width;
  int h = height;
  graph.ComposeFrame(&w, &h, &block, false, false);
  std::free(block);
}

// The copied rows are read as width * 3 bytes without padding, unlike the frames that go in.
// CopyComposed fills in the size, so it has to run before the assign, and its block is freed here.
Picture composed(TavoGraph& graph) {
  Picture picture;
  uint8_t* rows = graph.CopyComposed(&picture.width, &picture.height);
  picture.bgr.assign(rows, rows + std::size_t(picture.width) * picture.height * 3);
  std::free(rows);
  return picture;
}

LOGFONTW font_named(const char16_t* face, int height) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = 700;
  // Stops at 31 characters, so the last of the 32 places keeps the zero from the initialiser and a
  // longer name is cut but still terminated.
  for (int i = 0; face[i] != 0 && i < 31; ++i) font.lfFaceName[i] = face[i];
  return font;
}

TEST(DrawingLayerTest, FitsTheVideoAndCentresIt) {
  TavoGraph graph;
  // The width decides the fit: 1080 * 1000 / 1920 = 562.5, cut to 562. The rest is shared above
  // and below, (1000 - 562) / 2 = 219, and one display pixel covers 1920 / 1000 = 1.92 video
  // pixels.
  graph.Setup(nullptr, 0, 0, 1000, 1000, 1920, 1080);
  EXPECT_EQ(graph.fitted_width(), 1000);
  EXPECT_EQ(graph.fitted_height(), 562);
  EXPECT_EQ(graph.image_rect().top, 219);
  EXPECT_EQ(graph.image_rect().left, 0);
  EXPECT_FLOAT_EQ(graph.scale_x(), 1.92f);
}

TEST(DrawingLayerTest, HitTestTakesWindowPointsOfADisplayRectangleAway) {
  TavoGraph graph;
  graph.Setup(nullptr, 100, 50, 640, 360, 1920, 1080);
  struct Case {
    int x, y;
    bool hit;
  };
  // The rectangle runs from (100, 50) to (100 + 640, 50 + 360) = (740, 410), and both corners
  // count as hits. The misses at 99, 741 and 49 lie one pixel outside.
  for (const Case c : {Case{100, 50, true}, Case{740, 410, true}, Case{99, 50, false}, Case{741, 200, false},
                       Case{400, 49, false}, Case{50, 20, false}}) {
    EXPECT_EQ(graph.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
  }
}

TEST(DrawingLayerTest, ZoomOutAndPanKeepThePictureInReachAndZoomInStops) {
  TavoGraph graph;
  graph.Setup(nullptr, 0, 0, 1000, 1000, 1000, 1000);
  // The width falls by 100 a step: 1000, 900, and so on to 200, then 100. That takes nine steps.
  // At 100 the picture is below the 200 limit, so the other eleven steps change nothing.
  for (int i = 0; i < 20; ++i) graph.Present(true, -120);
  // Each step takes 50 off every side while the picture is at least 200 wide.
  EXPECT_EQ(graph.image_rect().right - graph.image_rect().left, 100);
  graph.Recentre();
  // However far the pan goes, 40 pixels of the picture stay inside the display: here at its left
  // edge, and after the next pan at its bottom edge.
  graph.Pan(-5000, 0);
  EXPECT_EQ(graph.image_rect().right, 40);
  graph.Pan(0, 9000);
  EXPECT_EQ(graph.image_rect().top, 1000 - 40);
  // Zooming in stops at 100 times the fitted size (steps of 5 % of the video on every side).
  TavoGraph small;
  small.Setup(nullptr, 0, 0, 100, 100, 1000, 1000);
  // A step adds 5 % of 1000 = 50 on every side, so the width grows from 100 by 100 a step and
  // reaches 10,000 after 99 steps. The other steps prove that the limit holds.
  for (int i = 0; i < 200; ++i) small.Present(true, 120);
  EXPECT_EQ(small.image_rect().right - small.image_rect().left, 100 * 100);
}

TEST(DrawingLayerTest, TemporaryShapesExpireAndTheListCounts) {
  TavoGraph graph(fake_clock);
  graph.Setup(nullptr, 0, 0, 400, 300, 400, 300);
  fake_now = 10'000;
  graph.SetTool(10);
  graph.TrackShape(10, 10, 50, 50, 0, 0);
  graph.FinishShape();
  // Temporary mode applies to shapes finished from here on. The first rectangle stays permanent,
  // while the next one and the region snapshot both get an age counted from 10,000.
  graph.SetTemporaryMode(true);
  graph.SetExpiry(3000);
  graph.TrackShape(60, 60, 90, 90, 0, 0);
  graph.FinishShape();
  graph.SetTool(26);
  graph.TrackShape(100, 100, 150, 150, 0, 0);
  graph.FinishShape();
  EXPECT_EQ(graph.CountShapes(), 2);  // region snapshots are not counted
  // At 12,999 the temporary shapes are 2,999 ms old and stay. At 13,000 they reach exactly 3,000
  // and go, so the limit itself counts as expired.
  fake_now = 12'999;
  graph.ExpireShapes();
  EXPECT_EQ(graph.shapes().size(), 3u);
  fake_now = 13'000;
  graph.ExpireShapes();
  EXPECT_EQ(graph.shapes().size(), 1u);
  EXPECT_EQ(graph.CountShapes(), 1);
  graph.Undo();
  // The first undo takes the one shape left, so this one meets an empty list and must do nothing.
  graph.Undo();
  EXPECT_EQ(graph.CountShapes(), 0);
  graph.SetTemporaryMode(false);
  graph.SetTool(4);
  graph.TrackShape(1, 1, 20, 20, 0, 0);
  graph.FinishShape();
  graph.Clear();
  EXPECT_EQ(graph.CountShapes(), 0);
}

TEST(DrawingLayerTest, FreehandStrokesAddOneSegmentPerMoveAndDrawBeziersOf3kPlus1Points) {
  TavoGraph graph;
  graph.Setup(nullptr, 0, 0, 400, 300, 800, 600);
  graph.SetTool(1);
  int x = 10;
  // Each move starts where the last one ended. Five segments therefore share their inner points
  // and give six path points, not ten.
  for (int move = 0; move < 5; ++move, x += 20) graph.TrackShape(x, 50, x + 20, 60, 0, 0);
  graph.FinishShape();
  ASSERT_EQ(graph.shapes().size(), 1u);
  const DRAW_SHAPE& stroke = graph.shapes().front();
  ASSERT_EQ(stroke.path.size(), 6u);
  // In video coordinates: the fitted points times 2.
  EXPECT_DOUBLE_EQ(stroke.path[1].x, 60);
  EXPECT_DOUBLE_EQ(stroke.path[1].y, 120);
  struct Case {
    std::size_t points, drawn;
  };
  // A Bezier run needs 3k + 1 points: a start and three for each curve. Surplus points are left
  // out, so 5 and 6 give 4, and 9 gives 7. Counts of 2 and 3, too few for a curve, are passed
  // through whole.
  for (const Case c :
       {Case{0, 0}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{6, 4}, Case{7, 7}, Case{9, 7}}) {
    EXPECT_EQ(bezier_point_count(c.points), c.drawn) << c.points;
  }
}

TEST(DrawingLayerTest, DraggedPointsAreSquaredWithShiftAndMakeTriangles) {
  struct Case {
    int tool;
    UINT flags;
    POINT start, mouse, p1, p2, p3;
  };
  // With Shift the shorter distance sets both sides: 60 across and 30 down become 30 by 30, and a
  // drag up and left keeps its direction, ending at (90, 90). Tool 4 ignores Shift. The triangle
  // rows drag across the same box from different corners and must all give the top middle, bottom
  // right and bottom left.
  const Case cases[] = {
      {10, MK_LBUTTON | MK_SHIFT, {100, 100}, {160, 130}, {100, 100}, {130, 130}, {0, 0}},
      {10, MK_LBUTTON, {100, 100}, {160, 130}, {100, 100}, {160, 130}, {0, 0}},
      {16, MK_LBUTTON | MK_SHIFT, {100, 100}, {40, 90}, {100, 100}, {90, 90}, {0, 0}},
      {4, MK_LBUTTON | MK_SHIFT, {100, 100}, {160, 130}, {100, 100}, {160, 130}, {0, 0}},
      {22, MK_LBUTTON, {10, 10}, {20, 30}, {15, 10}, {20, 30}, {10, 30}},
      {23, MK_LBUTTON, {20, 30}, {10, 10}, {15, 10}, {20, 30}, {10, 30}},
      {24, MK_LBUTTON, {20, 10}, {10, 30}, {15, 10}, {20, 30}, {10, 30}},
      {22, MK_LBUTTON, {10, 30}, {20, 10}, {15, 10}, {20, 30}, {10, 30}},
  };
  for (const Case& c : cases) {
    const DragPoints points = drag_points(c.tool, c.flags, c.start, c.mouse);
    const auto same = [](POINT a, POINT b) { return a.x == b.x && a.y == b.y; };
    EXPECT_TRUE(same(points.p1, c.p1) && same(points.p2, c.p2) && same(points.p3, c.p3))
        << "tool " << c.tool << " from " << c.start.x << "," << c.start.y << " to " << c.mouse.x << "," << c.mouse.y
        << ": " << points.p1.x << "," << points.p1.y << " " << points.p2.x << "," << points.p2.y << " " << points.p3.x
        << "," << points.p3.y;
  }
}

// Every kind in a cell of its own: 10 columns of 130 x 125 on a ramp picture.
TEST(DrawingLayerTest, EveryShapeKindMatchesItsGoldenPicture) {
  constexpr int width = 1300;
  constexpr int height = 375;
  TavoGraph graph;
  graph.Setup(nullptr, 0, 0, width, height, width, height);
  auto frame = ramp_frame(width, height);
  show_frame(graph, frame, width, height);
  graph.SetThickness(3);
  for (int kind = 1; kind <= 26; ++kind) {
    // Kind 11 starts the second row at left 15, top 140, and kind 26 lands at left 665, top 265.
    // Three rows of 125 make up the height of 375.
    const int left = (kind - 1) % 10 * 130 + 15;
    const int top = (kind - 1) / 10 * 125 + 15;
    graph.SetTool(kind);
    // The factors spread the colours while keeping each channel within a byte: green stays below
    // 240, and blue falls to 255 - 26 * 9 = 21 for the last kind.
    graph.SetColor(kind * 37 % 256, 40 + kind * 53 % 200, 255 - kind * 9);
    if (shape_kind::is_freehand(kind)) {
      // Six joined segments zigzag between top + 10 and top + 80. They leave seven points, which
      // is 3 * 2 + 1, so a Bezier stroke uses them all.
      for (int step = 0; step < 6; ++step) {
        graph.TrackShape(left + step * 18, top + (step % 2) * 70 + 10, left + (step + 1) * 18,
                         top + ((step + 1) % 2) * 70 + 10, 0, 0);
      }
    } else if (kind == shape_kind::text) {
      graph.AddText(u"Tavo 文字", left, top + 20, font_named(u"Noto Sans CJK SC", 24));
      // AddText puts the text in without a tracked drag, so there is nothing for FinishShape to
      // finish.
      continue;
    } else if (kind >= shape_kind::triangle_first && kind <= shape_kind::triangle_last) {
      // Triangles are tracked with their three corners in the order that drag_points gives: top
      // middle, bottom right, bottom left.
      graph.TrackShape(left + 50, top, left + 100, top + 75, left, top + 75);
    } else {
      graph.TrackShape(left, top, left + 100, top + 75, 0, 0);
    }
    graph.FinishShape();
  }
  // The region snapshot keeps the picture it froze while the frame changes.
  std::vector<uint8_t> grey(frame.size(), 128);
  show_frame(graph, grey, width, height);
  EXPECT_TRUE(movanx_test::matches_golden("shape_kinds", composed(graph)));
}

TEST(DrawingLayerTest, ZoomAndPanMatchTheirGoldenPicture) {
  tgl::MemorySurface surface(640, 400);
  const HWND window = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  win::NativeSurface native;
  // The memory surface stands in as the window's render target. It is attached before Setup
  // receives the window, so what Present draws can be read back from the surface.
  native.render_target = surface.window();
  win::set_native_surface(window, native);
  TavoGraph graph;
  graph.Setup(window, 20, 20, 600, 360, 1200, 900);
  auto frame = ramp_frame(1200, 900);
  show_frame(graph, frame, 1200, 900);
  graph.SetTool(16);
  graph.SetThickness(6);
  graph.TrackShape(250, 120, 400, 260, 0, 0);
  graph.FinishShape();
  graph.Present(true, 120);
  graph.Present(true, 120);
  graph.Pan(-60, 30);
  Picture shown{surface.width(), surface.height(), {}};
  const std::vector<uint8_t> rows = surface.pixels();
  for (int y = 0; y < shown.height; ++y) {
    // Surface rows are padded to 4 bytes and Picture rows are not, so each row is copied without
    // its padding. At 640 pixels the two happen to be equal, 1,920 bytes.
    const uint8_t* row = rows.data() + std::size_t(y) * padded_stride(shown.width);
    shown.bgr.insert(shown.bgr.end(), row, row + shown.width * 3);
  }
  EXPECT_TRUE(movanx_test::matches_golden("zoom_and_pan", shown));
  // The layer lets go of the window before the window is destroyed.
  graph.Teardown();
  win::destroy_window(window);
}

}  // namespace

namespace {

TEST(DrawingLayerTest, AResizedDisplayRectangleFitsThePictureAnew) {
  TavoGraph graph;
  graph.Setup(nullptr, 0, 0, 640, 360, 1920, 1080);
  auto frame = ramp_frame(1920, 1080);
  show_frame(graph, frame, 1920, 1080);
  graph.SetTool(10);
  graph.TrackShape(100, 100, 200, 200, 0, 0);
  graph.FinishShape();
  // Takes the four edges, where Setup takes a corner and a size. Shapes are kept in video
  // coordinates: x 100 was drawn at scale 3, so it is video 300, and at the new scale of 1.5 it
  // shows at 200.
  graph.SetDisplayRect(10, 20, 10 + 1280, 20 + 720);
  EXPECT_EQ(graph.fitted_width(), 1280);
  EXPECT_FLOAT_EQ(graph.scale_x(), 1.5f);
  EXPECT_EQ(graph.shapes().front().x1, 200);
  graph.Present(false, 0);
  show_frame(graph, frame, 1920, 1080);
  // The rectangle stays where it was on the video: its left edge at video x 300.
  const Picture picture = composed(graph);
  // The ramp has 90 in this channel everywhere, so a value above 200 can only be the shape. Row
  // 400 lies between its top at 300 and its bottom at 600, clear of the corners.
  EXPECT_GT(picture.pixel(300, 400)[2], 200);
}

}  // namespace
