// Painting matrices into rectangles and the main view's shadow frame, read back from the picture.
#include "imageviews/image_painting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <opencv2/core.hpp>

#include "cvv_image.h"

namespace {

// Paints into a white 64 x 48 picture and gives the bounding box of the pixels that changed.
QRect painted_area(const QImage& picture) {
  // Starts as a null rectangle, which uniting with a pixel replaces, so an untouched picture
  // returns null and the tests can check isNull(). White paint on the white ground does not count
  // as a change.
  QRect area;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != qRgb(255, 255, 255)) area |= QRect(x, y, 1, 1);
  return area;
}

QImage white(int width, int height) {
  // A new QImage holds undefined pixels, so it is filled before painted_area() can compare against
  // white.
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::white);
  return picture;
}

TEST(DrawMatToDC, RectangleIsInclusiveAndEveryLayoutPaintsItsColours) {
  struct Case {
    cv::Mat image;
    QRgb expected;
  };
  // Scalars are in OpenCV's blue, green, red order, so (10, 20, 30) is expected as qRgb(30, 20,
  // 10). A row of 100 pixels takes 300 bytes, a multiple of 4; a row of 101 takes 303.
  const Case cases[] = {
      {cv::Mat(7, 100, CV_8UC3, cv::Scalar(10, 20, 30)), qRgb(30, 20, 10)},
      {cv::Mat(7, 101, CV_8UC3, cv::Scalar(10, 20, 30)), qRgb(30, 20, 10)},  // rows not 4-byte aligned
      {cv::Mat(5, 5, CV_8UC1, cv::Scalar(77)), qRgb(77, 77, 77)},            // grey, not colour
      {cv::Mat(5, 5, CV_8UC4, cv::Scalar(1, 2, 3, 0)), qRgb(3, 2, 1)},       // the fourth byte unpainted
  };
  for (const auto& c : cases) {
    QImage picture = white(64, 48);
    QPainter painter(&picture);
    const RECT destination{10, 10, 20, 20};
    DrawMatToDC(&painter, c.image, &destination);
    painter.end();
    // The right and bottom edges of the destination are painted too: 10 to 20 is 11 pixels,
    // whatever the matrix's own size.
    EXPECT_EQ(painted_area(picture), QRect(10, 10, 11, 11));
    EXPECT_EQ(picture.pixel(15, 15), c.expected) << c.image.cols << " x " << c.image.channels();
  }
}

TEST(DrawMatToDC, NothingWithoutPainterDestinationOrPixels) {
  QImage picture = white(32, 32);
  QPainter painter(&picture);
  const RECT destination{0, 0, 10, 10};
  // Each call lacks one thing, in turn the painter, the destination and the pixels, and must
  // return without touching the picture.
  DrawMatToDC(nullptr, cv::Mat(4, 4, CV_8UC3), &destination);
  DrawMatToDC(&painter, cv::Mat(4, 4, CV_8UC3, cv::Scalar(0)), nullptr);
  DrawMatToDC(&painter, cv::Mat(), &destination);
  painter.end();
  EXPECT_TRUE(painted_area(picture).isNull());
}

TEST(PaintImage, FitsThePictureInsideRingsThatFadeToTheGrey) {
  CvvImage page;
  page.CopyOf(cv::Mat(600, 800, CV_8UC3, cv::Scalar(0, 0, 0)));
  QImage picture = white(400, 300);
  QPainter painter(&picture);
  RECT rect{0, 0, 400, 300};
  // The rectangle goes in as the space available and comes back as the place of the fitted
  // picture, so the checks below read it after the call. Height decides the scale here, as 290 /
  // 300 is the smaller ratio.
  PaintImage(painter, &page, &rect, 0, 0xFF20232D, 5, 0xFFE0E0E0);
  painter.end();
  // min(390 / 400, 290 / 300): the picture 387 x 290, centred.
  EXPECT_EQ(rect.right - rect.left, 387);
  EXPECT_EQ(rect.bottom - rect.top, 290);
  EXPECT_EQ(rect.left, 6);
  EXPECT_EQ(rect.top, 5);
  EXPECT_EQ(picture.pixel(200, 150), qRgb(0, 0, 0));
  // Walking up from the picture's top edge at its middle: 224, 227, 230, 233, 236, then grey.
  const int x = 200;
  const int rings[] = {224, 227, 230, 233, 236, 240};
  // The picture's top is row 5, so ring 0 is read at row 4 and ring 4 at row 0; a sixth step would
  // leave the image.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(qRed(picture.pixel(x, rect.top - 1 - i)), rings[i]) << "ring " << i;
  QDir().mkpath(QStringLiteral("screenshots/imageview"));
  EXPECT_TRUE(picture.save(QStringLiteral("screenshots/imageview/shadow_frame.png")));
}

TEST(PaintImage, TooSmallForTheFramePaintsNothing) {
  CvvImage page;
  page.CopyOf(cv::Mat(60, 80, CV_8UC3, cv::Scalar(0, 0, 0)));
  QImage picture = white(32, 32);
  QPainter painter(&picture);
  RECT rect{0, 0, 10, 10};
  // Five rings on both sides use up all 10 pixels and leave no room for a picture, so the
  // rectangle must come back unchanged as well.
  PaintImage(painter, &page, &rect, 0, 0xFF20232D, 5, 0xFFE0E0E0);
  painter.end();
  EXPECT_EQ(rect.right, 10);
  EXPECT_EQ(rect.bottom, 10);
  EXPECT_TRUE(painted_area(picture).isNull());
}

TEST(ShadowFrameCanvas, RingsAndBorderByTheFrameLines) {
  // The extra 12 is 6 on each side: five rings and one border pixel.
  const cv::Mat canvas = MakeShadowFrameCanvas(20, 10, 1, 0xFF20232D, 5, 0xFFE0E0E0);
  ASSERT_EQ(canvas.cols, 20 + 12);
  ASSERT_EQ(canvas.rows, 10 + 12);
  // x0 = 4: rings at x 4, 3, 2, 1, 0; the border one pixel inside x0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(canvas.at<cv::Vec3b>(11, 4 - i)[0], 224 + 3 * i);
  // The border colour 0xFF20232D is stored blue first, as 2D, 23, 20. Row 11 is halfway down the
  // 22 rows, clear of the corners.
  EXPECT_EQ(canvas.at<cv::Vec3b>(11, 5), cv::Vec3b(0x2D, 0x23, 0x20));
  EXPECT_EQ(canvas.at<cv::Vec3b>(11, 15), cv::Vec3b(240, 240, 240));
}

}  // namespace
