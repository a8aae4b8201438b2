#include "line_fan.h"

#include "text_line_model.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

// The share of the page, from its outer edge, whose lines give each line its own row: the curl's
// rise falls back to the bed within about half the page, and its edges are seen there.
constexpr double kOuterShare = 0.4;
// Lines a column's fan is fitted to, at least, and the share of the page's height their own rows
// span: fewer or closer together tell its tilt, not its fan.
constexpr std::size_t kFewestLines = 6;
constexpr double kLeastSpan = 0.4;
// The edges are taken as they are when the lines put the paper's top and bottom no further from
// them than this share of the page's height anywhere: a sound page's lines stray by half a
// letter, and a page lit unevenly or cut by the frame by about as much again.
constexpr double kTolerance = 0.06;
// No curl the edges follow at all moves the paper's top or bottom by more than this share, nor
// draws the page out or in by more than this factor.
constexpr double kFurthest = 0.3, kMostFan = 1.4;

// A line's row at column x, between its two points around it; nullopt beyond its ends or across
// a gap of more than a few letters.
std::optional<double> row_at(const TextLine& line, double x, double gap) {
  const auto after = std::lower_bound(line.begin(), line.end(), x, [](cv::Point2d p, double v) { return p.x < v; });
  if (after == line.begin() || after == line.end()) return std::nullopt;
  const cv::Point2d b = *after, a = *(after - 1);
  if (b.x - a.x > gap) return std::nullopt;
  return a.y + (b.y - a.y) * (x - a.x) / std::max(1e-9, b.x - a.x);
}

// Row = offset + fan * own row over the lines crossing a column, the worst third of misses fitted
// again without them; nullopt when too few lines cross it.
std::optional<cv::Vec2d> fan_at(const std::vector<cv::Point2d>& own_and_seen, double rows) {
  if (own_and_seen.size() < kFewestLines) return std::nullopt;
  auto [low, high] = std::minmax_element(own_and_seen.begin(), own_and_seen.end(),
                                         [](cv::Point2d a, cv::Point2d b) { return a.x < b.x; });
  if (high->x - low->x < kLeastSpan * rows) return std::nullopt;
  std::vector<char> used(own_and_seen.size(), 1);
  cv::Vec2d fit;
  for (int round = 0; round < 2; ++round) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < own_and_seen.size(); ++i)
      if (used[i]) {
        const cv::Point2d p = own_and_seen[i];
        n += 1, sx += p.x, sy += p.y, sxx += p.x * p.x, sxy += p.x * p.y;
      }
    const double spread = n * sxx - sx * sx;
    if (n < double(kFewestLines) || spread <= 0) return std::nullopt;
    const double fan = (n * sxy - sx * sy) / spread;
    fit = {(sy - fan * sx) / n, fan};
    std::vector<double> misses;
    for (const cv::Point2d p : own_and_seen) misses.push_back(std::abs(p.y - fit[0] - fit[1] * p.x));
    std::vector<double> sorted = misses;
    const auto third = sorted.begin() + std::ptrdiff_t(2 * sorted.size() / 3);
    std::nth_element(sorted.begin(), third, sorted.end());
    for (std::size_t i = 0; i < misses.size(); ++i) used[i] = misses[i] <= *third;
  }
  return fit;
}

// Each column's fan the median of those told within reach of it: a column's few lines may
// include a stray blob.
std::vector<std::optional<cv::Vec2d>> smoothed(const std::vector<std::optional<cv::Vec2d>>& fans, int reach) {
  std::vector<std::optional<cv::Vec2d>> out(fans.size());
  for (int x = 0; x < int(fans.size()); ++x) {
    if (!fans[std::size_t(x)]) continue;
    std::vector<double> offsets, factors;
    for (int k = std::max(0, x - reach); k <= std::min(int(fans.size()) - 1, x + reach); ++k)
      if (const auto& fan = fans[std::size_t(k)]) offsets.push_back((*fan)[0]), factors.push_back((*fan)[1]);
    out[std::size_t(x)] = cv::Vec2d(percentile(offsets, 0.5), percentile(factors, 0.5));
  }
  return out;
}

}  // namespace

std::optional<LineRulings> rulings_by_lines(const cv::Mat& page, bool gutter_on_right) {
  if (page.empty() || page.cols < 32 || page.rows < 32) return std::nullopt;
  std::optional<PrintedText> text = find_printed_text(page, std::max(page.cols, page.rows), page, true);
  if (!text) return std::nullopt;
  std::vector<TextLine> lines = std::move(text->lines);
  lines.insert(lines.end(), text->off_paper.begin(), text->off_paper.end());
  // Each line's own row: its median row over the outer part of the page.
  const double outer_end = kOuterShare * page.cols;
  std::vector<double> own;
  std::vector<TextLine> kept;
  for (TextLine& line : lines) {
    std::sort(line.begin(), line.end(), [](cv::Point2d a, cv::Point2d b) { return a.x < b.x; });
    std::vector<double> rows;
    for (const cv::Point2d p : line)
      if ((gutter_on_right ? p.x : page.cols - p.x) <= outer_end) rows.push_back(p.y);
    if (rows.size() < 3) continue;
    own.push_back(percentile(rows, 0.5));
    kept.push_back(std::move(line));
  }
  if (kept.size() < kFewestLines) return std::nullopt;
  const double rows = page.rows, gap = 4 * text->letter;
  std::vector<std::optional<cv::Vec2d>> fans(std::size_t(page.cols));
  for (int x = 0; x < page.cols; ++x) {
    std::vector<cv::Point2d> own_and_seen;
    for (std::size_t k = 0; k < kept.size(); ++k)
      if (const auto seen = row_at(kept[k], x + 0.5, gap)) own_and_seen.emplace_back(own[k], *seen);
    fans[std::size_t(x)] = fan_at(own_and_seen, rows);
  }
  fans = smoothed(fans, std::max(2, page.cols / 40));
  // The first column told holds out to the outer edge and the last one on to the gutter, where
  // the print ends short of the binding; columns between lines are taken between their neighbours.
  std::vector<int> told;
  for (int x = 0; x < page.cols; ++x)
    if (fans[std::size_t(x)]) told.push_back(x);
  if (told.empty()) return std::nullopt;
  cv::Mat tops(1, page.cols, CV_64F), bottoms(1, page.cols, CV_64F);
  std::size_t next = 0;
  for (int x = 0; x < page.cols; ++x) {
    while (next + 1 < told.size() && told[next] < x) ++next;
    const int after = told[next], before = next > 0 && after > x ? told[next - 1] : after;
    const double t = after > before ? double(x - before) / (after - before) : 0;
    const cv::Vec2d fan = *fans[std::size_t(before)] * (1 - t) + *fans[std::size_t(after)] * t;
    const double fan_by = std::clamp(fan[1], 1 / kMostFan, kMostFan);
    const double top = std::clamp(fan[0] / rows, -kFurthest, kFurthest);
    tops.at<double>(x) = top, bottoms.at<double>(x) = top + fan_by;
  }
  // The paper's height above the bed follows its apparent height a focal length over, so a
  // ruling a hundredth off draws the page out by a third of its height: only the fan's run over
  // many columns counts.
  const double sigma = std::max(2.0, page.cols / 20.0);
  const int size = 2 * int(std::ceil(3 * sigma)) + 1;
  cv::GaussianBlur(tops, tops, cv::Size(size, 1), sigma, 0, cv::BORDER_REPLICATE);
  cv::GaussianBlur(bottoms, bottoms, cv::Size(size, 1), sigma, 0, cv::BORDER_REPLICATE);
  LineRulings rulings{std::vector<TrueRuling>(std::size_t(page.cols)), told.front(), told.back()};
  double furthest = 0;
  for (int x = 0; x < page.cols; ++x) {
    const double top = tops.at<double>(x), bottom = bottoms.at<double>(x);
    rulings.columns[std::size_t(x)] = {top, bottom};
    furthest = std::max({furthest, std::abs(top), std::abs(bottom - 1)});
  }
  if (furthest < kTolerance) return std::nullopt;
  return rulings;
}

}  // namespace jwapp
