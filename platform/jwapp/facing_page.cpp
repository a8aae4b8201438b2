#include "facing_page.h"

#include "components.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace jwapp {
namespace {

// Saturation (of 255) above which what lies around a mark is no paper: wood, skin, cloth.
constexpr double kMostColour = 60;

// Ink takes most of the light that falls on it, in bright light or the deep shade of the gutter
// alike; the grain, speckles and weave of a desk are only a little darker than their own
// surroundings. A mark is print where its darkest is at most this share of the light around it.
constexpr double kInkLight = 0.5;

// Letters of print in the part of the picture beyond one side of the outline, from a letter and
// a half off it (the page's own margin and the gutter's shade) out to the frame, over the rows
// the side spans.
int letters_beyond(const cv::Mat& ink, const cv::Mat& gray, const cv::Mat& saturation, const Quad& outline,
                   double scale, bool left, double letter) {
  const cv::Point2f top = outline[left ? 0 : 1] * float(scale), bottom = outline[left ? 3 : 2] * float(scale);
  const float off = float(1.5 * letter) * (left ? -1.f : 1.f);
  const float frame = left ? 0.f : float(ink.cols - 1);
  auto inside = [&](cv::Point2f p) {
    return cv::Point(int(std::lround(std::clamp(p.x, 0.f, float(ink.cols - 1)))),
                     int(std::lround(std::clamp(p.y, 0.f, float(ink.rows - 1)))));
  };
  const std::vector<cv::Point> region{inside({top.x + off, top.y}), inside({frame, top.y}), inside({frame, bottom.y}),
                                      inside({bottom.x + off, bottom.y})};
  cv::Mat mask = cv::Mat::zeros(ink.size(), CV_8U);
  cv::fillPoly(mask, std::vector{region}, 255);
  cv::Mat stats, centroids;
  const int count = measure_parts(ink & mask, stats, centroids);
  std::vector<cv::Point2d> marks;
  for (int i = 1; i < count; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    if (h < 0.75 * letter || h > 2.2 * letter || w > 8 * letter || area < 4 || area > 0.85 * w * h) continue;
    // Ink on paper: dark against what lies around it, which is gray, where a desk is coloured.
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), w, h);
    const cv::Mat around = ink(box) == 0;
    if (cv::countNonZero(around) == 0) continue;
    const double light = cv::mean(gray(box), around)[0], colour = cv::mean(saturation(box), around)[0];
    double darkest = 0;
    cv::minMaxLoc(gray(box), &darkest, nullptr, nullptr, nullptr, ink(box));
    if (darkest <= kInkLight * light && colour < kMostColour)
      marks.emplace_back(centroids.at<double>(i, 0), centroids.at<double>(i, 1));
  }
  // Letters stand in lines, at least three in a row each a little way from the next, where the
  // speckles of a desk lie anywhere; or, where the frame leaves the facing page's lines a letter
  // or two at their ends, in a column, each a line or a few below the next (ragged ends leave
  // some lines nothing in the strip).
  std::vector<int> group(marks.size());
  for (std::size_t i = 0; i < marks.size(); ++i) group[i] = int(i);
  auto root = [&](int i) {
    while (group[std::size_t(i)] != i) i = group[std::size_t(i)] = group[std::size_t(group[std::size_t(i)])];
    return i;
  };
  for (std::size_t i = 0; i < marks.size(); ++i)
    for (std::size_t j = i + 1; j < marks.size(); ++j)
      if (const double dx = std::abs(marks[j].x - marks[i].x), dy = std::abs(marks[j].y - marks[i].y);
          (dx < 2.5 * letter && dy < 0.4 * letter) || (dx < 2 * letter && dy > letter && dy < 8 * letter))
        group[std::size_t(root(int(i)))] = root(int(j));
  std::vector<int> size(marks.size(), 0);
  for (std::size_t i = 0; i < marks.size(); ++i) ++size[std::size_t(root(int(i)))];
  int letters = 0;
  for (std::size_t i = 0; i < marks.size(); ++i) letters += size[std::size_t(root(int(i)))] >= 3;
  return letters;
}

}  // namespace

std::optional<bool> facing_page_left(const cv::Mat& reduced, double scale, const Quad& outline, double letter) {
  const double small_letter = letter * scale;
  // Print too small to tell from the grain of a desk.
  if (small_letter < 3) return std::nullopt;
  cv::Mat gray, ink;
  cv::cvtColor(reduced, gray, cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                        2 * int(2 * small_letter) + 1, 12);
  cv::Mat hsv, saturation;
  cv::cvtColor(reduced, hsv, cv::COLOR_BGR2HSV);
  cv::extractChannel(hsv, saturation, 1);
  const int left = letters_beyond(ink, gray, saturation, outline, scale, true, small_letter);
  const int right = letters_beyond(ink, gray, saturation, outline, scale, false, small_letter);
  // A few letters of the facing page's strip, and clearly more than the desk shows beyond the
  // page's outer side.
  constexpr int kLeastLetters = 6;
  if (std::max(left, right) < kLeastLetters || std::max(left, right) < 3 * std::min(left, right)) return std::nullopt;
  return left > right;
}

std::optional<bool> facing_page_beyond_frame(const PrintedText& text, int picture_width) {
  if (text.lines.empty() || text.letter <= 0) return std::nullopt;
  // In letter heights: a page's margin and the desk beside it span more than this in any framing
  // that shows the whole paper, where the frame cutting the page leaves at most part of a margin.
  constexpr double kNearFrame = 6;
  std::vector<double> to_left, to_right;
  for (const TextLine& line : text.lines) {
    to_left.push_back(line.front().x / text.letter);
    to_right.push_back((picture_width - line.back().x) / text.letter);
  }
  const double left = percentile(to_left, 0.5), right = percentile(to_right, 0.5);
  if (std::min(left, right) > kNearFrame || std::max(left, right) < 2 * kNearFrame) return std::nullopt;
  return left < right;
}

cv::Mat beside_page(const cv::Mat& picture, const Quad& outline, bool left) {
  float top = outline[0].y, bottom = outline[0].y;
  for (const cv::Point2f& p : outline) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  const int from_row = std::clamp(int(std::floor(top)), 0, picture.rows - 2);
  const int to_row = std::clamp(int(std::ceil(bottom)), from_row + 2, picture.rows);
  // Out to the side's furthest point from the frame: the whole of the facing page shown, a
  // sliver of the page where its side leans.
  const float side = left ? std::max(outline[0].x, outline[3].x) : std::min(outline[1].x, outline[2].x);
  // At least a few columns where the side runs along the frame.
  const int least = std::max(2, picture.cols / 100);
  int from = 0, to = picture.cols;
  if (left)
    to = std::clamp(int(std::lround(side)), least, picture.cols);
  else
    from = std::clamp(int(std::lround(side)), 0, picture.cols - least);
  return picture(cv::Range(from_row, to_row), cv::Range(from, to)).clone();
}

}  // namespace jwapp
