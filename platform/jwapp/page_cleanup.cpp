// Painting fingers, rounded corners, dark borders and showing bed at a cut page's margins as paper.
#include "page_cleanup.h"

#include "colour_modes.h"
#include "components.h"
#include "orientation.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <future>

namespace jwapp {
namespace {

enum Side {
  kLeft,
  kTop,
  kRight,
  kBottom
};

constexpr double kBlackEdgeDepth = 0.03;

// Pixels whose colour is far from the paper estimate.
cv::Mat unlike_paper(const cv::Mat& part, const cv::Mat& background, int tolerance) {
  cv::Mat difference;
  cv::absdiff(part, background, difference);
  std::vector<cv::Mat> channels;
  cv::split(difference, channels);
  cv::Mat most = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  cv::Mat mask;
  cv::threshold(most, mask, tolerance, 255, cv::THRESH_BINARY);
  return mask;
}

cv::Mat skin(const cv::Mat& part) {
  cv::Mat ycrcb, mask;
  cv::cvtColor(part, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(250, 178, 128), mask);
  return mask;
}

cv::Rect band(const cv::Mat& page, Side side, int depth) {
  depth = std::clamp(depth, 1, std::min(page.cols, page.rows));
  switch (side) {
    case kLeft: return {0, 0, depth, page.rows};
    case kTop: return {0, 0, page.cols, depth};
    case kRight: return {page.cols - depth, 0, depth, page.rows};
    default: return {0, page.rows - depth, page.cols, depth};
  }
}

// Blobs of a band's mask that touch the page edge and end before the band's inner edge:
// what goes deeper is part of the page, not something lying over its border.
cv::Mat edge_blobs(const cv::Mat& mask, Side side, int min_area) {
  cv::Mat out = cv::Mat::zeros(mask.size(), CV_8U);
  // Most bands hold nothing at the page edge: no labelling needed then.
  if (cv::countNonZero(mask(band(mask, side, 1))) == 0) return out;
  cv::Mat labels, stats, centroids;
  int count = label_parts(mask, labels, stats, centroids);
  std::vector<uchar> keep(count, 0);
  for (int i = 1; i < count; ++i) {
    int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    int right = x + stats.at<int>(i, cv::CC_STAT_WIDTH), bottom = y + stats.at<int>(i, cv::CC_STAT_HEIGHT);
    bool outer = (side == kLeft && x == 0) || (side == kTop && y == 0) || (side == kRight && right == mask.cols) ||
                 (side == kBottom && bottom == mask.rows);
    bool inner = (side == kLeft && right == mask.cols) || (side == kTop && bottom == mask.rows) ||
                 (side == kRight && x == 0) || (side == kBottom && y == 0);
    keep[i] = outer && !inner && stats.at<int>(i, cv::CC_STAT_AREA) >= min_area;
  }
  for (int y = 0; y < mask.rows; ++y) {
    const int* label = labels.ptr<int>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int x = 0; x < mask.cols; ++x)
      if (keep[label[x]]) o[x] = 255;
  }
  return out;
}

// With over the region of the page where (grown by grow) is set; returns the part of the page
// painted (empty when nothing was).
cv::Rect paint(PaintablePage& page, const cv::Rect& region, const cv::Mat& with, const cv::Mat& where, int grow) {
  if (cv::countNonZero(where) == 0) return {};
  cv::Mat grown = where;
  if (grow > 0) cv::dilate(where, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * grow + 1, 2 * grow + 1}));
  with.copyTo(page.painted(region), grown);
  return cv::boundingRect(grown) + region.tl();
}

int shorter_side(const cv::Mat& page) { return std::min(page.cols, page.rows); }

// The page copied into spare when that is big enough: most of the cost of a fresh
// camera-sized copy is the kernel handing out and clearing new memory.
cv::Mat copy_into(const cv::Mat& spare, const cv::Mat& page) {
  const std::size_t bytes = page.total() * page.elemSize();
  if (spare.empty() || !spare.isContinuous() || spare.elemSize1() != 1 || spare.total() * spare.elemSize() < bytes ||
      !page.isContinuous())
    return page.clone();
  cv::Mat copy = spare.reshape(1, 1).colRange(0, int(bytes)).reshape(page.channels(), page.rows);
  // Bands of rows side by side: one thread takes a millisecond or two over a camera-sized page.
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    page.rowRange(rows.start, rows.end).copyTo(copy.rowRange(rows.start, rows.end));
  });
  return copy;
}

int border_depth(const cv::Mat& page, double depth) { return std::max(2, int(depth * shorter_side(page))); }

// How deep into the page the clean-up the parameter block asks for may paint.
int cleaned_depth(const cv::Mat& page, const IMG_PROCESS_PARAM& param) {
  if (param.TypeFgRm != 0 || param.TypeFGlove != 0 || param.nCornerWhite != 0 || param.bPFil != 0)
    return std::max(page.cols, page.rows);
  return param.isRepairBlackEdge != 0 ? border_depth(page, kBlackEdgeDepth) : 0;
}

}  // namespace

PaintablePage::PaintablePage(const cv::Mat& page, cv::Mat spare) : page_(page), spare_(std::move(spare)) {}

cv::Mat PaintablePage::painted(const cv::Rect& region) {
  if (copy_.empty()) {
    copy_ = copy_into(spare_, page_);
    spare_.release();
  }
  return copy_(region);
}

void remove_fingers(PaintablePage& paintable, const PaperLight& light, bool gloves) {
  const cv::Mat& page = paintable.pixels();
  // Fingers are wide: an opening drops the print that touches them.
  const int k = std::max(3, shorter_side(page) / 150) | 1;
  for (Side side : {kLeft, kRight, kBottom}) {
    cv::Rect region = band(page, side, int(0.22 * (side == kBottom ? page.rows : page.cols)));
    cv::Mat part = paintable.pixels()(region);
    cv::Mat background = paper_background(light, region);
    cv::Mat foreign = unlike_paper(part, background, 45);
    if (!gloves) foreign &= skin(part);
    cv::morphologyEx(foreign, foreign, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
    paint(paintable, region, background, edge_blobs(foreign, side, k * k * 4), k);
  }
}

void fill_border_regions(PaintablePage& paintable, const PaperLight& light, double depth) {
  const int max_depth = border_depth(paintable.pixels(), depth);
  const Side sides[] = {kLeft, kTop, kRight, kBottom};
  auto area = [&](int i) { return band(paintable.pixels(), sides[i], max_depth); };
  auto regions_found = [&](int i, const cv::Mat& background) {
    return edge_blobs(unlike_paper(paintable.pixels()(area(i)), background, 60), sides[i], 1);
  };

  // All sides are looked at together on the page as it is; neighbouring bands share a
  // corner, so a side looks again where a side before it painted into its band.
  std::array<cv::Mat, 4> backgrounds, found;
  cv::parallel_for_(cv::Range(0, 4), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) {
      backgrounds[i] = paper_background(light, area(i));
      found[i] = regions_found(i, backgrounds[i]);
    }
  });
  std::vector<cv::Rect> painted;
  for (int i = 0; i < 4; ++i) {
    if (std::any_of(painted.begin(), painted.end(), [&](const cv::Rect& part) { return !(part & area(i)).empty(); }))
      found[i] = regions_found(i, backgrounds[i]);
    if (const cv::Rect part = paint(paintable, area(i), backgrounds[i], found[i], 2); !part.empty())
      painted.push_back(part);
  }
}

void whiten_corners(PaintablePage& paintable, const PaperLight& light) {
  const cv::Mat& page = paintable.pixels();
  const int size = std::clamp(shorter_side(page) / 8, 1, shorter_side(page));
  const cv::Point origins[4] = {
      {0, 0}, {page.cols - size, 0}, {page.cols - size, page.rows - size}, {0, page.rows - size}};
  const cv::Point seeds[4] = {{0, 0}, {size - 1, 0}, {size - 1, size - 1}, {0, size - 1}};
  for (int i = 0; i < 4; ++i) {
    cv::Rect box(origins[i], cv::Size(size, size));
    cv::Mat corner = unlike_paper(paintable.pixels()(box), paper_background(light, box), 50);
    if (!corner.at<uchar>(seeds[i])) continue;
    cv::Mat filled = cv::Mat::zeros(size + 2, size + 2, CV_8U);
    cv::floodFill(corner, filled, seeds[i], 128, nullptr, 0, 0, 4 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    paintable.painted(box).setTo(cv::Scalar::all(255), filled(cv::Rect(1, 1, size, size)));
  }
}

cv::Mat finish_page(const cv::Mat& page, const IMG_PROCESS_PARAM& param, cv::Mat spare, const cv::Mat& half) {
  const bool fingers = param.TypeFgRm != 0 || param.TypeFGlove != 0;
  const bool clean = fingers || param.isRepairBlackEdge != 0 || param.bPFil != 0 || param.nCornerWhite != 0;
  const bool needs_light = clean || (param.ColorMode != JW_COLOR_UNCHANGED && param.ColorMode != JW_COLOR_GRAY);
  // The orientation reads the page away from its edges: when the clean-up stays outside
  // that, both run at once.
  std::future<std::optional<int>> early_turn;
  if (param.isRotateByOri != 0 && cleaned_depth(page, param) <= unread_margin(page.size()))
    early_turn = std::async(std::launch::async, [&page] { return upright_turn(page); });
  PaperLight light = needs_light ? estimate_paper(page, half) : PaperLight{};
  PaintablePage paintable(page, std::move(spare));
  if (fingers) remove_fingers(paintable, light, param.TypeFGlove != 0);
  // Corners first: a rounded corner reaches deeper than a dark border strip.
  if (param.nCornerWhite != 0) whiten_corners(paintable, light);
  if (param.bPFil != 0)
    fill_border_regions(paintable, light, 0.25);
  else if (param.isRepairBlackEdge != 0)
    fill_border_regions(paintable, light, kBlackEdgeDepth);
  cv::Mat out = paintable.pixels();
  if (param.isRotateByOri != 0)
    if (auto turn = early_turn.valid() ? early_turn.get() : upright_turn(out)) {
      out = turned_page(out, *turn);
      if (needs_light) {
        cv::rotate(light.small, light.small, *turn);
        light.page = out.size();
      }
    }
  return apply_colour_mode(out, param, light);
}

}  // namespace jwapp
