// Finding the quarter turn that makes a page upright from its text rows and ascender balance.
#include "orientation.h"

#include "dark_marks.h"
#include "halving.h"
#include "large_pictures.h"
#include "paper_mask.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace jwapp {
namespace {

constexpr int kWorkingSide = 1200;
constexpr int kThresholdBlock = 25;

// The part of the reduced page whose ink is measured: the margins are clipped away, where
// the page edge and the bed would count as ink.
cv::Rect measured_part(cv::Size small) {
  return {small.width / 10, small.height / 10, small.width * 8 / 10, small.height * 8 / 10};
}

// How strongly ink is gathered into rows: lines of text give a profile that swings
// between full rows and empty gaps.
double row_contrast(const cv::Mat& ink) {
  cv::Mat rows;
  cv::reduce(ink, rows, 1, cv::REDUCE_AVG, CV_32F);
  cv::Scalar mean, deviation;
  cv::meanStdDev(rows, mean, deviation);
  return mean[0] > 0 ? deviation[0] / mean[0] : 0;
}

// Latin print has more ascenders (b d f h k l t and capitals) than descenders (g j p q y):
// in an upright line more ink sits above the dense x-height band than below it. Returns
// (above - below) / (above + below) over all lines, 0 when there are too few lines.
double ascender_balance(const cv::Mat& ink) {
  cv::Mat profile;
  cv::reduce(ink, profile, 1, cv::REDUCE_SUM, CV_32F);
  std::vector<float> rows(profile.begin<float>(), profile.end<float>());
  const float peak = *std::max_element(rows.begin(), rows.end());
  if (peak <= 0) return 0;
  double above = 0, below = 0;
  int lines = 0;
  for (int y = 0; y < int(rows.size());) {
    if (rows[y] < 0.08f * peak) {
      ++y;
      continue;
    }
    int start = y;
    while (y < int(rows.size()) && rows[y] >= 0.08f * peak) ++y;
    int end = y;  // one past the line
    if (end - start < 4) continue;
    float line_peak = *std::max_element(rows.begin() + start, rows.begin() + end);
    int core_top = start, core_bottom = end - 1;
    while (rows[core_top] < 0.5f * line_peak) ++core_top;
    while (rows[core_bottom] < 0.5f * line_peak) --core_bottom;
    for (int i = start; i < core_top; ++i) above += rows[i];
    for (int i = core_bottom + 1; i < end; ++i) below += rows[i];
    ++lines;
  }
  if (lines < 4 || above + below <= 0) return 0;
  return (above - below) / (above + below);
}

// The lines' ink without rules, underlines and the lines of ruled paper: they run along the
// lines far longer than any letter's stroke and, counted as ink above or below the line they
// lie next to, would tell up from down by where the paper's rules happen to lie.
cv::Mat without_rules(const cv::Mat& lines) {
  cv::Mat rules;
  const cv::Mat along = cv::getStructuringElement(cv::MORPH_RECT, {std::max(3, lines.cols / 12), 1});
  cv::morphologyEx(lines, rules, cv::MORPH_OPEN, along);
  // Their smoothed edges, a row either side, go with them.
  cv::dilate(rules, rules, cv::getStructuringElement(cv::MORPH_RECT, {1, 3}));
  cv::Mat ink;
  cv::subtract(lines, rules, ink);
  return ink;
}

}  // namespace

std::optional<int> upright_turn(const cv::Mat& page) {
  cv::Mat gray = page, small, ink;
  if (page.channels() == 3 && halvings(page.size(), kWorkingSide) > 0) {
    gray = halved_gray(page);
  } else if (page.channels() == 3) {
    gray = large_picture(page.size(), CV_8U);
    cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  }
  double scale = 1;
  // Only read below: no copy of a picture needing no halving.
  small = working_view(gray, kWorkingSide, scale);
  ink = dark_marks(small, kThresholdBlock);
  cv::Mat core = ink(measured_part(small.size())).clone();
  cv::Mat turned;
  cv::rotate(core, turned, cv::ROTATE_90_CLOCKWISE);
  const bool sideways = row_contrast(turned) > 1.5 * row_contrast(core) && row_contrast(turned) > 0.5;
  const cv::Mat& lines = sideways ? turned : core;
  // Only a clear majority of descenders turns the page over; scripts without ascenders
  // give no balance and are left as they are.
  const bool upside_down = ascender_balance(without_rules(lines)) < -0.08;
  if (sideways) return upside_down ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE;
  if (upside_down) return cv::ROTATE_180;
  return std::nullopt;
}

int unread_margin(cv::Size page) {
  // Each reduced pixel averages a square of whole page pixels; the threshold looks half
  // a block beyond the measured part.
  const int steps = halvings(page, kWorkingSide);
  cv::Size small(page.width >> steps, page.height >> steps);
  cv::Rect part = measured_part(small);
  int margin = std::min({part.x, part.y, small.width - part.br().x, small.height - part.br().y}) - kThresholdBlock / 2;
  return std::max(0, margin) << steps;
}

cv::Mat turned_page(const cv::Mat& page, int turn) {
  const bool quarter = turn != cv::ROTATE_180;
  cv::Mat out = large_picture(quarter ? cv::Size(page.rows, page.cols) : page.size(), page.type());
  // Each band of the turned page's rows is the turn of one band of the page's rows (half
  // turn) or columns (quarter turns).
  constexpr int kBand = 64;
  cv::parallel_for_(cv::Range(0, (out.rows + kBand - 1) / kBand), [&](const cv::Range& bands) {
    for (int band = bands.start; band < bands.end; ++band) {
      const int y0 = band * kBand, y1 = std::min(out.rows, y0 + kBand);
      cv::Mat rows = out.rowRange(y0, y1);
      if (turn == cv::ROTATE_180)
        cv::flip(page.rowRange(page.rows - y1, page.rows - y0), rows, -1);
      else if (turn == cv::ROTATE_90_CLOCKWISE)
        cv::rotate(page.colRange(y0, y1), rows, turn);
      else
        cv::rotate(page.colRange(page.cols - y1, page.cols - y0), rows, turn);
    }
  });
  return out;
}

}  // namespace jwapp
