// Outline geometry: drawn outline counts by mode, corners, the slope, book cues and curved-page marks.
#include <gtest/gtest.h>

#include "outline_geometry.h"

namespace {

TEST(TglOutlineGeometry, DrawnOutlineCountByMode) {
  struct Case {
    int mode, count, expected;
  };
  const Case cases[] = {
      {0, 3, 0}, {1, 3, 3}, {2, 2, 2}, {2, 0, 0}, {2, -4, 0}, {3, 0, 1}, {6, 0, 1}, {8, 5, 1}, {9, 1, 0}, {-1, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tgl::drawn_outline_count(c.mode, c.count), c.expected) << c.mode;
}

TEST(TglOutlineGeometry, CornersDropTheirFraction) {
  const TGL_OUTLINE outline{0, 0.5f, 0.25f, 0.999f, 0.0f, 1.0f, 1.0f, 0.001f, 0.75f};
  const tgl::Quad q = tgl::outline_in_pixels(outline, 101, 41, 10, 20);
  EXPECT_FLOAT_EQ(q[0].x, 50 + 10);
  EXPECT_FLOAT_EQ(q[0].y, 10 + 20);
  EXPECT_FLOAT_EQ(q[1].x, 100 + 10);
  EXPECT_FLOAT_EQ(q[2].y, 41 + 20);
  EXPECT_FLOAT_EQ(q[3].x, 0 + 10);
  EXPECT_FLOAT_EQ(q[3].y, 30 + 20);
}

TEST(TglOutlineGeometry, SlopeIsPositiveWhenTheRightEndLiesLower) {
  EXPECT_NEAR(tgl::edge_slope_degrees({0, 0}, {100, 100}), 45.0, 1e-4);
  EXPECT_NEAR(tgl::edge_slope_degrees({0, 100}, {100, 0}), -45.0, 1e-4);
  EXPECT_NEAR(tgl::edge_slope_degrees({0, 5}, {100, 5}), 0.0, 1e-9);
}

TEST(TglOutlineGeometry, BookCuesMeetAtTheSpine) {
  const tgl::Quad q{{{100, 100}, {500, 100}, {500, 400}, {100, 400}}};
  const tgl::BookCues cues = tgl::book_cues(q);
  for (const auto& curve : cues.curves) ASSERT_EQ(curve.size(), 100u);
  // A = 30, h = 200: the top curves meet at (300, 130), the bottom ones at (300, 370).
  EXPECT_FLOAT_EQ(cues.curves[0].front().x, 100);
  EXPECT_FLOAT_EQ(cues.curves[0].front().y, 135);
  EXPECT_FLOAT_EQ(cues.curves[1].front().x, 300);
  EXPECT_FLOAT_EQ(cues.curves[1].front().y, 130);
  EXPECT_FLOAT_EQ(cues.curves[3].front().y, 370);
  // The left edge line ends where the lower left curve begins.
  EXPECT_FLOAT_EQ(cues.left_edge[1].x, cues.curves[2].front().x);
  EXPECT_FLOAT_EQ(cues.left_edge[1].y, cues.curves[2].front().y);
  EXPECT_NEAR(cues.curves[0].back().x, 300, 5);
}

TEST(TglOutlineGeometry, CurvedPageMarksUseIntegerSevenths) {
  const tgl::Quad q{{{10, 10}, {110, 10}, {110, 80}, {10, 80}}};
  const tgl::CurvedPageMarks marks = tgl::curved_page_marks(q);
  // dy = 70 * 6 / 7 = 60, so the fold runs at y 70 from x 18 to x 102.
  EXPECT_FLOAT_EQ(marks.fold_line[0].x, 18);
  EXPECT_FLOAT_EQ(marks.fold_line[0].y, 70);
  EXPECT_FLOAT_EQ(marks.fold_line[1].x, 102);
  EXPECT_FLOAT_EQ(marks.top_line[0].x, 18);
  EXPECT_FLOAT_EQ(marks.top_line[1].x, 102);
}

}  // namespace
