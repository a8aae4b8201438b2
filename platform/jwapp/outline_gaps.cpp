// Gaps of a page's edge outline closed: under the hands, across breaks a few pixels wide and
// short faint stretches, and along a foot as dark as the bed.
#include "outline_gaps.h"

#include "components.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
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

// Whether an outline pixel ends a thin line: its neighbours on the outline lie together, up to
// most of them (two for a line a pixel wide, three for one two pixels wide), not on both sides
// of it as along a line, nor round a corner of a filled part.
bool ends_line(const cv::Mat& outline, int x, int y, int most) {
  static constexpr int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  bool on[8];
  int count = 0, starts = 0;
  for (int k = 0; k < 8; ++k) {
    const int u = x + dx[k], v = y + dy[k];
    on[k] = u >= 0 && v >= 0 && u < outline.cols && v < outline.rows && outline.at<uchar>(v, u);
    count += on[k];
  }
  for (int k = 0; k < 8; ++k) starts += on[k] && !on[(k + 7) % 8];
  return count >= 1 && count <= most && starts == 1;
}

// The outline's filled parts with the steps a few pixels deep along their rims: they end no line.
cv::Mat filled_parts(const cv::Mat& outline) {
  cv::Mat filled;
  cv::morphologyEx(outline, filled, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  cv::dilate(filled, filled, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
  return filled;
}

// The ends of thin lines a pixel wide of an outline from a row down.
std::vector<cv::Point> line_ends(const cv::Mat& outline, int from_row) {
  const cv::Mat filled = filled_parts(outline);
  std::vector<cv::Point> ends;
  for (int y = from_row; y < outline.rows; ++y)
    for (int x = 0; x < outline.cols; ++x)
      if (outline.at<uchar>(y, x) && !filled.at<uchar>(y, x) && ends_line(outline, x, y, 2)) ends.push_back({x, y});
  return ends;
}

}  // namespace

cv::Mat with_breaks_bridged(const cv::Mat& outline, int reach) {
  cv::Mat labels, stats, centres;
  label_parts(outline, labels, stats, centres);
  // Specks of the bed's pattern, a few pixels across, neither end a line nor are a part to join.
  const auto long_enough = [&](int part) {
    return std::max(stats.at<int>(part, cv::CC_STAT_WIDTH), stats.at<int>(part, cv::CC_STAT_HEIGHT)) >= reach / 2;
  };
  const cv::Mat filled = filled_parts(outline);
  cv::Mat bridged = outline.clone();
  for (int y = 0; y < outline.rows; ++y)
    for (int x = 0; x < outline.cols; ++x) {
      if (!outline.at<uchar>(y, x) || filled.at<uchar>(y, x) || !ends_line(outline, x, y, 3) ||
          !long_enough(labels.at<int>(y, x)))
        continue;
      // Another part is one the end's line does not reach within the window: the two ends of
      // one outline broken once are joined far away.
      const cv::Rect window =
          cv::Rect(x - reach, y - reach, 2 * reach + 1, 2 * reach + 1) & cv::Rect(0, 0, outline.cols, outline.rows);
      cv::Mat near;
      label_parts(outline(window), near);
      const int own = near.at<int>(y - window.y, x - window.x);
      std::optional<cv::Point> nearest;
      int nearest_distance = reach * reach + 1;
      for (int v = window.y; v < window.br().y; ++v)
        for (int u = window.x; u < window.br().x; ++u) {
          const int part = near.at<int>(v - window.y, u - window.x);
          const int distance = (u - x) * (u - x) + (v - y) * (v - y);
          if (part > 0 && part != own && long_enough(labels.at<int>(v, u)) && distance < nearest_distance)
            nearest = cv::Point(u, v), nearest_distance = distance;
        }
      if (nearest) cv::line(bridged, {x, y}, *nearest, 255);
    }
  return bridged;
}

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
