#include "page_cleanup.h"

#include "colour_modes.h"
#include "orientation.h"
#include "paper_background.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace jwapp {
namespace {

// Pixels whose colour is far from the paper estimate.
cv::Mat unlike_paper(const cv::Mat& page, const cv::Mat& background, int tolerance) {
  cv::Mat difference;
  cv::absdiff(page, background, difference);
  std::vector<cv::Mat> channels;
  cv::split(difference, channels);
  cv::Mat most = cv::max(cv::max(channels[0], channels[1]), channels[2]);
  cv::Mat mask;
  cv::threshold(most, mask, tolerance, 255, cv::THRESH_BINARY);
  return mask;
}

cv::Mat skin(const cv::Mat& page) {
  cv::Mat ycrcb, mask;
  cv::cvtColor(page, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(250, 178, 128), mask);
  return mask;
}

// Blobs of mask lying along the chosen sides (left, top, right, bottom): within a band of
// the given depth, touching the page edge and ending before the band's inner edge (what
// goes deeper is part of the page, not something lying over its border).
cv::Mat border_blobs(const cv::Mat& mask, std::array<bool, 4> sides, int depth, int min_area) {
  cv::Mat out = cv::Mat::zeros(mask.size(), CV_8U);
  depth = std::min({depth, mask.cols - 1, mask.rows - 1});
  const cv::Rect bands[4] = {{0, 0, depth, mask.rows},
                             {0, 0, mask.cols, depth},
                             {mask.cols - depth, 0, depth, mask.rows},
                             {0, mask.rows - depth, mask.cols, depth}};
  for (int side = 0; side < 4; ++side) {
    if (!sides[side] || depth < 2) continue;
    cv::Mat band = mask(bands[side]);
    cv::Mat labels, stats, centroids;
    int count = cv::connectedComponentsWithStats(band, labels, stats, centroids, 8, CV_32S);
    std::vector<uchar> keep(count, 0);
    for (int i = 1; i < count; ++i) {
      int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
      int right = x + stats.at<int>(i, cv::CC_STAT_WIDTH), bottom = y + stats.at<int>(i, cv::CC_STAT_HEIGHT);
      bool outer = (side == 0 && x == 0) || (side == 1 && y == 0) || (side == 2 && right == band.cols) ||
                   (side == 3 && bottom == band.rows);
      bool inner = (side == 0 && right == band.cols) || (side == 1 && bottom == band.rows) ||
                   (side == 2 && x == 0) || (side == 3 && y == 0);
      keep[i] = outer && !inner && stats.at<int>(i, cv::CC_STAT_AREA) >= min_area;
    }
    cv::Mat part = out(bands[side]);
    for (int y = 0; y < band.rows; ++y) {
      const int* label = labels.ptr<int>(y);
      uchar* o = part.ptr<uchar>(y);
      for (int x = 0; x < band.cols; ++x)
        if (keep[label[x]]) o[x] = 255;
    }
  }
  return out;
}

cv::Mat paint(const cv::Mat& page, const cv::Mat& with, const cv::Mat& where, int grow) {
  cv::Mat region = where;
  if (grow > 0)
    cv::dilate(where, region, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * grow + 1, 2 * grow + 1}));
  cv::Mat out = page.clone();
  with.copyTo(out, region);
  return out;
}

int shorter_side(const cv::Mat& page) { return std::min(page.cols, page.rows); }

}  // namespace

cv::Mat remove_fingers(const cv::Mat& page, const cv::Mat& background, bool gloves) {
  cv::Mat foreign = unlike_paper(page, background, 45);
  if (!gloves) foreign &= skin(page);
  // Fingers are wide: an opening drops the print that touches them.
  int k = std::max(3, shorter_side(page) / 150) | 1;
  cv::morphologyEx(foreign, foreign, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
  int depth = int(0.22 * page.cols);
  cv::Mat fingers = border_blobs(foreign, {true, false, true, true}, depth, k * k * 4);
  return paint(page, background, fingers, k);
}

cv::Mat fill_border_regions(const cv::Mat& page, const cv::Mat& background, double depth) {
  cv::Mat dark = unlike_paper(page, background, 60);
  int max_depth = std::max(2, int(depth * shorter_side(page)));
  cv::Mat border = border_blobs(dark, {true, true, true, true}, max_depth, 1);
  return paint(page, background, border, 2);
}

cv::Mat whiten_corners(const cv::Mat& page, const cv::Mat& background) {
  int size = std::max(4, shorter_side(page) / 8);
  cv::Mat foreign = unlike_paper(page, background, 50);
  cv::Mat out = page.clone();
  const cv::Point origins[4] = {{0, 0}, {page.cols - size, 0}, {page.cols - size, page.rows - size},
                                {0, page.rows - size}};
  const cv::Point seeds[4] = {{0, 0}, {size - 1, 0}, {size - 1, size - 1}, {0, size - 1}};
  for (int i = 0; i < 4; ++i) {
    cv::Rect box(origins[i], cv::Size(size, size));
    cv::Mat corner = foreign(box).clone();
    if (!corner.at<uchar>(seeds[i])) continue;
    cv::Mat filled = cv::Mat::zeros(size + 2, size + 2, CV_8U);
    cv::floodFill(corner, filled, seeds[i], 128, nullptr, 0, 0, 4 | cv::FLOODFILL_MASK_ONLY | (255 << 8));
    cv::Mat reached = filled(cv::Rect(1, 1, size, size));
    out(box).setTo(cv::Scalar::all(255), reached);
  }
  return out;
}

cv::Mat finish_page(const cv::Mat& page, const IMG_PROCESS_PARAM& param) {
  cv::Mat out = page;
  bool fingers = param.TypeFgRm != 0 || param.TypeFGlove != 0;
  bool borders = param.isRepairBlackEdge != 0 || param.bPFil != 0;
  if (fingers || borders || param.nCornerWhite != 0) {
    cv::Mat background = paper_background(page);
    if (fingers) out = remove_fingers(out, background, param.TypeFGlove != 0);
    // Corners first: a rounded corner reaches deeper than a dark border strip.
    if (param.nCornerWhite != 0) out = whiten_corners(out, background);
    if (param.bPFil != 0) out = fill_border_regions(out, background, 0.25);
    else if (param.isRepairBlackEdge != 0) out = fill_border_regions(out, background, 0.03);
  }
  if (param.isRotateByOri != 0) out = turn_upright(out);
  return apply_colour_mode(out, param);
}

}  // namespace jwapp
