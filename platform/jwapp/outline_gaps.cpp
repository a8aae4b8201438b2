// Gaps of a page's edge outline closed: under the hands, and along a foot as dark as the bed.
#include "outline_gaps.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace jwapp {

cv::Mat hands_with_rim(const cv::Mat& hands) {
  cv::Mat grown;
  cv::dilate(hands, grown, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  return grown;
}

cv::Mat with_hand_rim(const cv::Mat& outline, const cv::Mat& hands) {
  return (outline & ~hands) | (hands_with_rim(hands) & ~hands);
}

namespace {

// Whether an outline pixel ends a thin line: its neighbours on the outline lie together, one or
// two of them, not on both sides of it as along a line, nor round a corner of a filled part.
bool ends_line(const cv::Mat& outline, int x, int y) {
  static constexpr int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  bool on[8];
  int count = 0, starts = 0;
  for (int k = 0; k < 8; ++k) {
    const int u = x + dx[k], v = y + dy[k];
    on[k] = u >= 0 && v >= 0 && u < outline.cols && v < outline.rows && outline.at<uchar>(v, u);
    count += on[k];
  }
  for (int k = 0; k < 8; ++k) starts += on[k] && !on[(k + 7) % 8];
  return count >= 1 && count <= 2 && starts == 1;
}

// The ends of thin lines of an outline from a row down. Filled parts, and the steps a few pixels
// deep along their rims, end no line.
std::vector<cv::Point> line_ends(const cv::Mat& outline, int from_row) {
  cv::Mat filled;
  cv::morphologyEx(outline, filled, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  cv::dilate(filled, filled, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
  std::vector<cv::Point> ends;
  for (int y = from_row; y < outline.rows; ++y)
    for (int x = 0; x < outline.cols; ++x)
      if (outline.at<uchar>(y, x) && !filled.at<uchar>(y, x) && ends_line(outline, x, y)) ends.push_back({x, y});
  return ends;
}

}  // namespace

cv::Mat with_short_gaps_bridged(const cv::Mat& outline) {
  const std::vector<cv::Point> ends = line_ends(outline, 0);
  const double reach = outline.cols / 12.0;
  cv::Mat bridged = outline.clone();
  for (const cv::Point& a : ends) {
    const cv::Point* nearest = nullptr;
    double distance = reach;
    for (const cv::Point& b : ends)
      if (b != a && cv::norm(b - a) <= distance) distance = cv::norm(b - a), nearest = &b;
    if (nearest) cv::line(bridged, a, *nearest, 255);
  }
  return bridged;
}

cv::Mat with_foot_bridged(const cv::Mat& outline) {
  const std::vector<cv::Point> ends = line_ends(outline, outline.rows / 2);
  std::optional<std::pair<cv::Point, cv::Point>> foot;
  for (const cv::Point& a : ends)
    for (const cv::Point& b : ends) {
      const int across = b.x - a.x;
      if (across < outline.cols / 8 || across > outline.cols / 2 || std::abs(b.y - a.y) > across / 4) continue;
      if (!foot || across > foot->second.x - foot->first.x) foot = {a, b};
    }
  if (!foot) return outline;
  cv::Mat bridged = outline.clone();
  cv::line(bridged, foot->first, foot->second, 255);
  return bridged;
}

}  // namespace jwapp
