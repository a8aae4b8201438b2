// Guide lines, tone, sharpening, morphology, rotation and plane geometry on OpenCV images.
#include "image_operations.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

// Draws guide lines and applies tone, sharpening, morphology and rotation to OpenCV matrices, with
// the float geometry that goes with them. DrawDottedLine screens its input and hands dots and
// dashes to helpers that space them by PointDistance; a matrix passed by value still shares its
// pixels, so the drawing reaches the caller. Sharpening and morphology turn an empty source into
// an empty target, while rotation leaves the target alone. The functions with an int result return
// 0 throughout.
const cv::Scalar kWhite(255, 255, 255);

// cvRound takes halves to the nearest even number: 2.5 becomes 2 and 3.5 becomes 4.
cv::Point rounded(cv::Point2f point) { return {cvRound(point.x), cvRound(point.y)}; }

// One filled circle every third step of thickness along the line.
void draw_dots(cv::Mat& image, cv::Point2f from, cv::Point2f to, const cv::Scalar& color, int thickness) {
  const float length = PointDistance(from, to);
  // The slanted case below divides by length, so a line without extent must stop here.
  if (length == 0) return;
  const int steps = static_cast<int>(length / thickness);
  // With length 100 and thickness 4 there are 25 steps and i runs 0, 3, ... 24: nine dots 12
  // pixels apart. Thickness is the radius, so about 4 pixels stay clear between dots.
  for (int i = 0; i < steps; i += 3) {
    const float along = static_cast<float>(i) * thickness;
    cv::Point2f dot;
    if (from.x == to.x) {
      dot = {from.x, from.y + (to.y > from.y ? along : -along)};
    } else if (from.y == to.y) {
      dot = {from.x + (to.x > from.x ? along : -along), from.y};
    } else {
      // Moves along the line by similar triangles: from (0,0) to (30,40), length 50, a distance of
      // 15 gives (9,12).
      dot = {from.x + along * (to.x - from.x) / length, from.y + along * (to.y - from.y) / length};
    }
    cv::circle(image, rounded(dot), thickness, color, cv::FILLED, cv::LINE_8);
  }
}

// Dashes of 5 pixels with gaps of 5.
void draw_dashes(cv::Mat& image, cv::Point2f from, cv::Point2f to, const cv::Scalar& color, int thickness) {
  const float length = PointDistance(from, to);
  if (length == 0) return;
  const cv::Point2f unit((to.x - from.x) / length, (to.y - from.y) / length);
  // Only whole 10-pixel periods are drawn: a length of 47 gives 4 dashes, the last ending near 35,
  // and a line shorter than 10 gives none.
  const int dashes = static_cast<int>(length / 10);
  for (int j = 0; j < dashes; ++j) {
    const float start = 10.0f * j;
    cv::Point2f a, b;
    if (from.x == to.x) {
      a = {from.x, from.y + start * unit.y};
      b = {a.x, a.y + 5 * unit.y};
    } else if (from.y == to.y) {
      a = {from.x + start * unit.x, from.y};
      b = {a.x + 5 * unit.x, a.y};
    } else {
      a = {from.x + start * unit.x + 0.5f, from.y + start * unit.y + 0.5f};
      b = {a.x + 5 * unit.x + 0.5f, a.y + 5 * unit.y + 0.5f};
    }
    cv::line(image, rounded(a), rounded(b), color, thickness, cv::LINE_8);
  }
}

}  // namespace

void DrawDottedLine(cv::Mat image, cv::Point2f from, cv::Point2f to, const cv::Scalar& color, int thickness,
                    int style) {
  // The drawing library refuses lines thinner than one pixel, and dots are spaced by thickness.
  if (image.empty() || thickness < 1) return;
  switch (style) {
    case kLineSolid: cv::line(image, rounded(from), rounded(to), color, thickness, cv::LINE_AA); break;
    case kLineDotted: draw_dots(image, from, to, color, thickness); break;
    case kLineDashed: draw_dashes(image, from, to, color, thickness); break;
    default: break;
  }
}

int AdjustBrightnessContrast(cv::Mat& image, double brightness, double contrast) {
  // The -1 keeps the pixel depth. Contrast 150 with brightness -20 takes 100 to 130, and in an
  // 8-bit image 200 stops at 255; contrast 100 with brightness 0 changes nothing.
  image.convertTo(image, -1, contrast / 100.0, brightness);
  return 0;
}

int SharpenImage(cv::Mat source, cv::Mat& target, int amount) {
  if (source.empty()) {
    target = cv::Mat();
    return 0;
  }
  const float a = amount / 100.0f;
  cv::Mat blurred;
  // The empty size lets OpenCV derive the kernel from the sigma.
  cv::GaussianBlur(source, blurred, cv::Size(), 3, 3);
  // Where a pixel equals its blur, source * (1 + a) - blur * a is the source itself: pixels
  // closer than 1 to the blur keep their value without a mask.
  cv::Mat sharpened;
  // With amount 50, a pixel of 120 whose blur is 100 becomes 120 * 1.5 - 100 * 0.5 = 130, so its
  // distance from the surroundings grows.
  cv::addWeighted(source, 1 + a, blurred, -a, 0, sharpened);
  // The target is pointed at a new buffer, so matrices that shared its old pixels keep them
  // unchanged.
  target = sharpened;
  return 0;
}

int DilateOrErode(cv::Mat source, cv::Mat& target, int size) {
  if (source.empty()) {
    target = cv::Mat();
    return 0;
  }
  if (size < 1) {
    // An empty kernel means OpenCV's 3 x 3 square, so size 0 acts like -3, while -1 and 1 use a
    // single-pixel kernel and change nothing. Dilation spreads bright areas, which thins dark
    // writing on white paper; erosion thickens it.
    const cv::Mat kernel = size == 0 ? cv::Mat() : cv::Mat::ones(-size, -size, CV_8U);
    cv::dilate(source, target, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
  } else {
    cv::erode(source, target, cv::Mat::ones(size, size, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
  }
  return 0;
}

void RotateMatByAngle(cv::Mat source, cv::Mat& target, int angle, bool expand) {
  if (source.empty()) return;
  if (!expand) {
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(source.cols / 2, source.rows / 2), angle, 1.0);
    cv::warpAffine(source, target, turn, source.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, kWhite);
    return;
  }
  // The canvas side is the diagonal, so the result has the same size at every angle. A 300 x 400
  // source gets a 500 x 500 canvas and is placed at (100, 50), centred on the point it turns
  // about.
  const int side = static_cast<int>(std::sqrt(double(source.cols) * source.cols + double(source.rows) * source.rows));
  cv::Mat canvas(side, side, source.type(), kWhite);
  source.copyTo(canvas(cv::Rect(side / 2 - source.cols / 2, side / 2 - source.rows / 2, source.cols, source.rows)));
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(side / 2, side / 2), angle, 1.0);
  cv::warpAffine(canvas, target, turn, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT, kWhite);
}

float PointDistance(cv::Point2f a, cv::Point2f b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

float PointDistanceInt(int x1, int y1, int x2, int y2) {
  // The squares are summed as int before the cast: the sum fits while both differences stay within
  // 32,767.
  return std::sqrt(static_cast<float>((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)));
}

// Measures to the endless line through both points, not to the segment: for (0,0) to (10,0) the
// point (20,5) gives 50 / 10 = 5. The two line points must differ, since their distance is the
// divisor.
float PointToLineDistance(cv::Point2f point, cv::Point2f lineStart, cv::Point2f lineEnd) {
  const float a = lineStart.y - lineEnd.y;
  const float b = lineEnd.x - lineStart.x;
  const float c = lineStart.x * lineEnd.y - lineStart.y * lineEnd.x;
  return std::fabs(a * point.x + b * point.y + c) / std::sqrt(a * a + b * b);
}

float FloatAbs(float value) { return std::fabs(value); }
