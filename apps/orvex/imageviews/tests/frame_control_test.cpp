// The selection frame: handle sizes, hit rules, drawing, moving and resizing by table.
#include "imageviews/frame_control.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace {

// A shown frame with every handle, painted once so that the hit test knows the handles.
CFrameControl shown_frame(RECT rect, RECT limit = RECT{0, 0, 1000, 1000}) {
  CFrameControl frame(rect);
  frame.SetDrawFlags(CFrameControl::kDrawCorners | CFrameControl::kDrawSides);
  frame.SetHitFlags(CFrameControl::kHitInside | CFrameControl::kHitCorners | CFrameControl::kHitSides);
  frame.SetLimitRect(limit.left, limit.top, limit.right, limit.bottom);
  QImage picture(1000, 1000, QImage::Format_RGB32);
  QPainter painter(&picture);
  frame.SetDC(&painter);
  frame.Paint();
  frame.SetDC(nullptr);
  return frame;
}

void drag(CFrameControl& frame, POINT from, std::initializer_list<POINT> path) {
  frame.OnMouseMove(from.x, from.y, 0);
  frame.OnLButtonDown(from.x, from.y, 0);
  for (POINT p : path) frame.OnMouseMove(p.x, p.y, 1);
  const POINT last = path.size() ? *(path.end() - 1) : from;
  frame.OnLButtonUp(last.x, last.y, 0);
}

bool same(const RECT& a, const RECT& b) { return dui::EqualRect(a, b); }

TEST(FrameControl, HandleLengthsFollowTheFrameSize) {
  struct Case {
    RECT rect;
    int corner, side;
  };
  const Case cases[] = {
      {{0, 0, 60, 300}, 12, 12}, {{0, 0, 15, 15}, 4, 3}, {{0, 0, 300, 200}, 20, 20}, {{0, 0, 100, 99}, 19, 19}};
  for (const auto& c : cases) {
    EXPECT_EQ(CFrameControl::CornerLength(c.rect), c.corner);
    EXPECT_EQ(CFrameControl::SideLength(c.rect), c.side);
  }
}

TEST(FrameControl, HitRulesByTable) {
  const CFrameControl frame = shown_frame({100, 100, 300, 300});
  struct Case {
    int x, y;
    CFrameControl::Hit hit;
  };
  const Case cases[] = {
      {200, 200, {1, 0}},  // inside, off the edges: nothing moves
      {99, 150, {4, 0}},   // one pixel outside the left edge: the edge strip
      {101, 150, {4, 0}},  // just inside the left edge
      {100, 100, {2, 1}}, {300, 100, {2, 2}}, {100, 300, {2, 3}}, {300, 300, {2, 4}}, {200, 100, {3, 1}},
      {300, 200, {3, 2}}, {200, 300, {3, 3}}, {100, 200, {3, 4}}, {400, 400, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(frame.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

  // Without handles drawn, three pixels outside grabs nothing; one pixel outside the edge strip.
  CFrameControl plain({100, 100, 300, 300});
  plain.SetHitFlags(CFrameControl::kHitInside);
  EXPECT_EQ(plain.HitTest(97, 200), (CFrameControl::Hit{0, 0}));
  EXPECT_EQ(plain.HitTest(99, 200), (CFrameControl::Hit{4, 0}));
}

TEST(FrameControl, DrawingAFrameNormalisesItAndAClickDrawsNone) {
  CFrameControl frame;
  frame.SetLimitRect(0, 0, 500, 500);
  frame.Reset();
  EXPECT_EQ(frame.OnLButtonDown(600, 10, 0), 0) << "outside the limit";
  drag(frame, {300, 200}, {{250, 150}, {100, 50}});
  EXPECT_EQ(frame.GetState(), CFrameControl::kShown);
  EXPECT_TRUE(same(frame.GetRect(), {100, 50, 300, 200}));

  CFrameControl click;
  click.SetLimitRect(0, 0, 500, 500);
  click.Reset();
  drag(click, {40, 40}, {});
  EXPECT_EQ(click.GetState(), CFrameControl::kWaitingToDraw);
}

TEST(FrameControl, MovingStopsAtTheLimitAndDoesNotMakeUpLostMovement) {
  CFrameControl frame = shown_frame({100, 100, 200, 200}, {50, 50, 400, 400});
  // Take the top edge, go 40 up (allowed to 60), then 30 more (would leave), then 10 down.
  drag(frame, {130, 100}, {{130, 60}, {130, 30}, {130, 40}});
  EXPECT_TRUE(same(frame.GetRect(), {100, 70, 200, 170}));
  EXPECT_EQ(frame.GetState(), CFrameControl::kShown);
}

TEST(FrameControl, CornerDraggedPastTheOppositeOneFlipsTheFrame) {
  CFrameControl frame = shown_frame({100, 100, 200, 200});
  drag(frame, {100, 100}, {{250, 260}, {270, 280}});
  // After the flip the bottom-right corner is held and follows the pointer.
  EXPECT_TRUE(same(frame.GetRect(), {200, 200, 270, 280}));
}

TEST(FrameControl, ResizingIsClippedToTheLimit) {
  CFrameControl frame = shown_frame({100, 100, 200, 200}, {0, 0, 250, 250});
  drag(frame, {200, 150}, {{400, 150}});  // right side handle
  EXPECT_TRUE(same(frame.GetRect(), {100, 100, 250, 200}));
}

TEST(FrameControl, LabelWithoutTextIsTheColouredSquareOnly) {
  CFrameControl frame({40, 40, 140, 140});
  frame.SetDrawFlags(CFrameControl::kDrawLabel);
  QImage picture(200, 200, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  frame.SetDC(&painter);
  frame.Paint();
  painter.end();
  // Label corner 2: top right, 20 x 20, the accent all through.
  for (int y = 42; y < 60; y += 4)
    for (int x = 122; x < 140; x += 4) EXPECT_EQ(picture.pixel(x, y), qRgb(0xFF, 0xA3, 0x02)) << x << "," << y;
  EXPECT_EQ(picture.pixel(90, 90), qRgb(255, 255, 255));
}

// What a person sees: a numbered frame with its handles on a page.
TEST(FrameControl, Screenshot) {
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(QColor(240, 240, 240));
  QPainter painter(&picture);
  painter.fillRect(QRect(20, 20, 280, 200), Qt::white);
  CFrameControl frame({60, 50, 260, 190});
  frame.SetDrawFlags(CFrameControl::kDrawCorners | CFrameControl::kDrawSides | CFrameControl::kDrawLabel);
  frame.SetText(QStringLiteral("1"));
  frame.SetDC(&painter);
  frame.Paint();
  painter.end();
  QDir().mkpath(QStringLiteral("screenshots/imageview"));
  EXPECT_TRUE(picture.save(QStringLiteral("screenshots/imageview/selection_frame.png")));
}

}  // namespace
