// Drawing objects: bounds, pens and shapes drawn into a picture and read back.
#include "imageviews/draw_objects.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>

namespace {

// These tests check pens and shapes both by their stored geometry and by the pixels they leave.
// Each drawing goes onto a fresh white 300 x 300 picture, so any other colour comes from the
// object under test. Styles and bounds are set on the object first, and drawing then uses them.
constexpr QRgb kWhite = 0xFFFFFFFF;

// The painter is ended before the picture is returned, so that all drawing is finished and nothing
// still paints on it.
QImage drawn(const std::function<void(QPainter*)>& draw) {
  QImage picture(300, 300, QImage::Format_RGB32);
  picture.fill(kWhite);
  QPainter painter(&picture);
  draw(&painter);
  painter.end();
  return picture;
}

// Each comparison adds 0 or 1. The RGB32 format reports full alpha, so untouched pixels equal
// kWhite exactly.
int painted_pixels(const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) count += picture.pixel(x, y) != kWhite;
  return count;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(DrawPen, OnePointDrawsNothingAndTwoDrawOneSegment) {
  CDrawPen pen;
  pen.SetPen(0xFFFF0000, 0, 3, 1.0f, 0);
  pen.AddPoint(20, 20);
  EXPECT_EQ(painted_pixels(drawn([&](QPainter* p) { pen.Draw(p); })), 0);
  pen.AddPoint(120, 20);
  const QImage picture = drawn([&](QPainter* p) { pen.Draw(p); });
  // Halfway along the segment from x 20 to x 120; the next check lies 40 pixels below it, well
  // clear of a pen 3 wide.
  EXPECT_EQ(picture.pixel(70, 20), 0xFFFF0000);
  EXPECT_EQ(picture.pixel(70, 60), kWhite);
}

TEST(DrawPen, BoundsHoldThePointsWithTwoHundredPixelsAround) {
  CDrawPen pen;
  pen.UpdateBounds();
  // A pen without points keeps an empty rectangle, with no margin added.
  EXPECT_TRUE(same(*pen.GetRect(), RECT{}));
  pen.AddPoint(10, 10);
  pen.AddPoint(20, 30);
  pen.UpdateBounds();
  // The points span 10 to 20 across and 10 to 30 down, so the margin gives 10 - 200 = -190 and 20
  // + 200 = 220 across, and -190 and 230 down.
  EXPECT_TRUE(same(*pen.GetRect(), RECT{-190, -190, 220, 230}));
  // Moving shifts the stored bounds directly, with no new UpdateBounds call: left becomes -190 + 5
  // = -185 and top -190 - 5 = -195.
  pen.MoveBy(5, -5);
  EXPECT_TRUE(same(*pen.GetRect(), RECT{-185, -195, 225, 225}));
}

TEST(DrawPen, PenStylesByTable) {
  struct Case {
    int style, width;
    qreal expected_width;
    Qt::PenStyle expected_style;
  };
  // Only style 0 uses the requested width of 9; style 1 fixes it at 1 and style 2 at 6.
  const Case cases[] = {{0, 9, 9, Qt::SolidLine}, {1, 9, 1, Qt::DashLine}, {2, 9, 6, Qt::DotLine}};
  for (const auto& c : cases) {
    CDrawPen pen;
    pen.SetPen(0xFF123456, c.style, c.width, 1.0f, 0);
    EXPECT_EQ(pen.GetPen().widthF(), c.expected_width) << c.style;
    EXPECT_EQ(pen.GetPen().style(), c.expected_style) << c.style;
  }
  CDrawPen pen;
  pen.SetPen(0xFF123456, 2, 1, 1.0f, 0);
  pen.SetPen(0xFF654321, 9, 1, 1.0f, 0);
  EXPECT_EQ(pen.GetPen().widthF(), 6) << "an unknown style keeps the pen";
  EXPECT_EQ(pen.GetPen().color(), QColor(0x12, 0x34, 0x56));
}

// A line's rectangle holds its start and end, so swapping the sides would change its direction.
// Other shapes need left and top to be the smaller values.
TEST(DrawShape, LineKeepsItsDirectionOtherShapesAreNormalised) {
  CDrawShape line(CDrawShape::kLine, RECT{50, 50, 10, 10});
  EXPECT_TRUE(same(*line.GetRect(), RECT{50, 50, 10, 10}));
  line.SetRect(POINT{60, 60}, POINT{20, 30});
  EXPECT_TRUE(same(*line.GetRect(), RECT{60, 60, 20, 30}));
  CDrawShape rectangle(CDrawShape::kRectangle, RECT{50, 50, 10, 10});
  EXPECT_TRUE(same(*rectangle.GetRect(), RECT{10, 10, 50, 50}));

  line.SetStyle(0xFF0000FF, 0, 1, 0, 1.0f, 0);
  const QImage picture = drawn([&](QPainter* p) { line.Draw(p); });
  // The middle of the line from (60, 60) to (20, 30).
  EXPECT_EQ(picture.pixel(40, 45), 0xFF0000FF);
}

TEST(DrawShape, TriangleHasItsApexAtThePressPoint) {
  CDrawShape triangle(CDrawShape::kTriangle, RECT{100, 100, 150, 200});
  const auto corners = triangle.GetTriangle();
  EXPECT_EQ(corners[0], QPointF(100, 100));
  EXPECT_EQ(corners[1], QPointF(150, 200));
  // The third corner mirrors the second about the apex: 2 * 100 - 150 = 50, on the same base line.
  EXPECT_EQ(corners[2], QPointF(50, 200));
  triangle.SetStyle(0xFF00FF00, 0, 1, 0, 1.0f, 0);
  const QImage picture = drawn([&](QPainter* p) { triangle.Draw(p); });
  EXPECT_EQ(picture.pixel(100, 200), 0xFF00FF00) << "the base";
  EXPECT_EQ(picture.pixel(100, 150), kWhite) << "outline only";
}

TEST(DrawShape, FillModesByTable) {
  struct Case {
    int mode;
    bool outline;
    QRgb centre;
  };
  // Mode 0 draws the outline alone, mode 1 adds a fill in the second colour, mode 2 fills with the
  // first colour and has no outline, and an unknown mode such as 7 draws neither. The pixel read
  // is the centre, (20 + 220) / 2 = 120 and (20 + 170) / 2 = 95.
  const Case cases[] = {{0, true, kWhite}, {1, true, 0xFF00FF00}, {2, false, 0xFFFF0000}, {7, false, kWhite}};
  for (const auto& c : cases) {
    CDrawShape shape(CDrawShape::kRoundedRectangle, RECT{20, 20, 220, 170});
    shape.SetStyle(0xFFFF0000, 0xFF00FF00, 2, c.mode, 1.0f, 0);
    EXPECT_EQ(shape.GetOutlinePen().style() != Qt::NoPen, c.outline) << c.mode;
    const QImage picture = drawn([&](QPainter* p) { shape.Draw(p); });
    EXPECT_EQ(picture.pixel(120, 95), c.centre) << c.mode;
  }
  // Only the rounded rectangle is filled.
  CDrawShape ellipse(CDrawShape::kEllipse, RECT{20, 20, 220, 170});
  ellipse.SetStyle(0xFFFF0000, 0xFF00FF00, 2, 1, 1.0f, 0);
  EXPECT_EQ(drawn([&](QPainter* p) { ellipse.Draw(p); }).pixel(120, 95), kWhite);
}

}  // namespace
