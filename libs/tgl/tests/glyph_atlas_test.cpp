// The glyph atlas is rasterised once per change of the record, and its points turn clockwise on screen.
#include <gtest/gtest.h>
#include <test_support/display.h>

#include <cstdlib>
#include <vector>

#include "gl/renderer.h"

namespace {

TEST(TglGlyphAtlas, RasterisesOncePerChangeOfTheRecordNotPerFrame) {
  if (!test_support::has_display()) GTEST_SKIP() << "no X display";
  const auto font = tgl::default_font();
  ASSERT_TRUE(font.has_value());
  std::unique_ptr<tgl::GlRenderer> renderer;
  ASSERT_EQ(tgl::GlRenderer::start(*font, true, 160, 120, nullptr, renderer), 0);
  std::vector<uint8_t> rows(std::size_t(480) * 120, 90);
  TGL_IMAGE frame{0, 0, 24, 160, 120, 3, rows.data()};
  TGL_TEXT stamp{};
  stamp.inUse = 1;
  stamp.size = 14;
  stamp.timestamp = 1;
  stamp.alpha = 255;
  stamp.stamp = SYSTEMTIME{2024, 3, 6, 9, 14, 5, 7, 0};
  tgl::RenderRequest request;
  request.text2 = &stamp;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(renderer->render(request, frame), 0);
  EXPECT_EQ(renderer->text_atlas(2).refresh_count(), 1);
  stamp.stamp.wSecond = 8;  // the next second
  for (int i = 0; i < 5; ++i) ASSERT_EQ(renderer->render(request, frame), 0);
  EXPECT_EQ(renderer->text_atlas(2).refresh_count(), 2);
  EXPECT_EQ(renderer->text_atlas(1).refresh_count(), 0);
}

TEST(TglGlyphAtlas, TurnPointsTurnsClockwiseOnAScreen) {
  std::vector<tgl::PointF> points{{10, 0}, {0, 10}};
  tgl::turn_points(points, {0, 0}, 90);
  EXPECT_NEAR(points[0].x, 0, 1e-4);
  EXPECT_NEAR(points[0].y, 10, 1e-4);  // right turns to down: clockwise with y growing downwards
  EXPECT_NEAR(points[1].x, -10, 1e-4);
  EXPECT_NEAR(points[1].y, 0, 1e-4);
}

}  // namespace
