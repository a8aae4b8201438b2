// Image descriptions draw the right part of the right file in the right place.
#include "test_support.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dui::test {
namespace {

// Opaque colours in Qt's ARGB order, compared exactly with pixel(). White is also the canvas
// background, so a white pixel means nothing was drawn there.
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Writes two small pictures into a temporary folder for each test and points the manager at it, so
// that image descriptions can name the bare files.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // 4 x 4 in quadrants: red, green / blue, black.
    QImage quadrants(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) quadrants.setPixel(x, y, y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kBlack));
    // PNG keeps pixels exactly, which the comparisons by equality rely on.
    ASSERT_TRUE(quadrants.save(m_dir.filePath(QStringLiteral("quadrants.png"))));
    // 9 x 9: a red frame three pixels wide around green.
    QImage framed(9, 9, QImage::Format_ARGB32);
    framed.fill(kRed);
    for (int y = 3; y < 6; ++y)
      for (int x = 3; x < 6; ++x) framed.setPixel(x, y, kGreen);
    ASSERT_TRUE(framed.save(m_dir.filePath(QStringLiteral("framed.png"))));
    m_manager.SetResourcePath(m_dir.path());
  }

  // Draws an image description over a 60 x 60 control at (0, 0) on white.
  QImage Draw(const QString& description, bool* drawn) {
    QImage canvas(60, 60, QImage::Format_ARGB32);
    canvas.fill(kWhite);
    QPainter painter(&canvas);
    *drawn = CRenderEngine::DrawImage(painter, &m_manager, RECT{0, 0, 60, 60}, RECT{0, 0, 60, 60}, description);
    return canvas;
  }

  // Declared before the manager and so destroyed after it: the folder exists for as long as the
  // manager does.
  QTemporaryDir m_dir;
  CPaintManagerUI m_manager;
};

TEST_F(RenderTest, DescriptionsPickSourceDestinationCornersAndFade) {
  struct Case {
    const char* description;
    QPoint probe;
    QRgb expected;
  };
  // In the dest cases each quadrant becomes 10 pixels wide, so 12,12 falls in red, 28,28 in black,
  // and 5,5 outside the picture. In the corner cases the frame stays 3 pixels wide, so 4,30 is
  // green; stretching the whole file from 9 to 60 would widen the frame to 20 and make that point
  // red.
  const Case cases[] = {
      {"quadrants.png", {5, 5}, kRed},  // the whole file stretched
      {"quadrants.png", {55, 55}, kBlack},
      {"file='quadrants.png' source='2,0,4,2'", {5, 55}, kGreen},   // one quadrant fills the control
      {"file='quadrants.png' dest='10,10,30,30'", {5, 5}, kWhite},  // placed inside the control
      {"file='quadrants.png' dest='10,10,30,30'", {12, 12}, kRed},
      {"file='quadrants.png' dest='10,10,30,30'", {28, 28}, kBlack},
      {"file='framed.png' corner='3,3,3,3'", {1, 1}, kRed},  // corners keep their size
      {"file='framed.png' corner='3,3,3,3'", {4, 30}, kGreen},
      {"file='framed.png' corner='3,3,3,3'", {30, 1}, kRed},
      {"file='quadrants.png' fade='0'", {5, 5}, kWhite},  // fully faded out
  };
  for (const Case& c : cases) {
    bool drawn = false;
    const QImage canvas = Draw(QString::fromLatin1(c.description), &drawn);
    // A picture faded to 0 leaves the canvas white but still counts as drawn, unlike a missing
    // file.
    EXPECT_TRUE(drawn) << c.description;
    EXPECT_EQ(canvas.pixel(c.probe), c.expected) << c.description << " at " << c.probe.x() << ',' << c.probe.y();
  }
}

TEST_F(RenderTest, MissingOrEmptyImagesDrawNothing) {
  for (const char* description : {"missing.png", "file='missing.png' dest='0,0,10,10'", "", "dest='0,0,10,10'"}) {
    // Starts as true, so the check passes only if Draw() really reports that nothing was drawn.
    bool drawn = true;
    const QImage canvas = Draw(QString::fromLatin1(description), &drawn);
    EXPECT_FALSE(drawn) << description;
    EXPECT_EQ(canvas.pixel(5, 5), kWhite);
  }
}

// Painting clears the description of the image that could not be drawn, so later paints do not try
// it again. The background, which can be drawn, keeps its description.
TEST_F(RenderTest, AControlForgetsAnImageItCannotDraw) {
  CButtonUI button;
  button.SetManager(&m_manager, nullptr, false);
  button.SetNormalImage(QStringLiteral("missing.png"));
  button.SetBkImage(QStringLiteral("quadrants.png"));
  button.SetPos(RECT{0, 0, 20, 20}, false);
  QImage canvas(20, 20, QImage::Format_ARGB32);
  canvas.fill(kWhite);
  QPainter painter(&canvas);
  button.DoPaint(painter, RECT{0, 0, 20, 20});
  EXPECT_TRUE(button.GetNormalImage().isEmpty());
  EXPECT_EQ(button.GetBkImage(), u"quadrants.png");
  // Stretched over 20 pixels, the red quadrant covers the upper left 10, so this pixel shows that
  // the background was painted despite the failed image.
  EXPECT_EQ(canvas.pixel(2, 2), kRed);
}

}  // namespace
}  // namespace dui::test
