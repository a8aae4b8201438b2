#include "letter_widths.h"

#include "components.h"
#include "dark_marks.h"
#include "large_pictures.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace jwapp {
namespace {

// Bands across the print; each needs enough letters for its medians to hold.
constexpr int kBands = 16;
constexpr std::size_t kLettersPerBand = 20;
// Uneven by less than this share, the page is kept as it is: readers and tesseract take it, and
// the medians of a page of few lines stray by nearly as much.
constexpr double kTolerance = 0.25;
// A page not known to be uneven: the medians of one band of small letters stray by a pixel or so
// in width, a third of their shape at most; two neighbouring bands off by more tell a stretch.
constexpr double kOpenTolerance = 0.3;

struct Letter {
  double x;
  int width, height;
};

std::vector<Letter> letters_of(const cv::Mat& page) {
  cv::Mat grey = large_picture(page.size(), CV_8U);
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  const cv::Mat ink = dark_marks(grey, std::max(15, page.cols / 30) | 1, 20);
  cv::Mat stats, centres;
  const int count = measure_parts(ink, stats, centres);
  std::vector<Letter> letters;
  for (int i = 1; i < count; ++i) {
    const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (x == 0 || y == 0 || x + w >= page.cols || y + h >= page.rows) continue;
    if (h < page.rows / 250 || h > page.rows / 20 || w > page.cols / 10 || stats.at<int>(i, cv::CC_STAT_AREA) < 6)
      continue;
    letters.push_back({centres.at<double>(i, 0), w, h});
  }
  return letters;
}

double median(std::vector<int>& values) {
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Whether the stretches are uneven enough to act on.
bool clearly_uneven(const std::array<double, kBands>& stretch, Unevenness unevenness) {
  auto off = [&](double by, std::size_t k) { return std::abs(stretch[k] - 1) >= by; };
  if (unevenness == Unevenness::likely) {
    for (std::size_t k = 0; k < kBands; ++k)
      if (off(kTolerance, k)) return true;
    return false;
  }
  for (std::size_t k = 0; k + 1 < kBands; ++k)
    if (off(kOpenTolerance, k) && off(kOpenTolerance, k + 1)) return true;
  return false;
}

}  // namespace

std::optional<cv::Mat> even_letter_widths(const cv::Mat& page, Unevenness unevenness) {
  if (page.type() != CV_8UC3 || page.cols < 64 || page.rows < 64) return std::nullopt;
  const std::vector<Letter> letters = letters_of(page);
  if (letters.size() < kBands * kLettersPerBand) return std::nullopt;
  std::vector<double> xs;
  for (const Letter& letter : letters) xs.push_back(letter.x);
  std::sort(xs.begin(), xs.end());
  const double from = xs[xs.size() / 100], to = xs[xs.size() - 1 - xs.size() / 100];
  const double band_width = (to - from) / kBands;
  if (band_width < 4) return std::nullopt;
  std::array<std::vector<int>, kBands> widths, heights;
  for (const Letter& letter : letters) {
    const int band = int(std::floor((letter.x - from) / band_width));
    if (band < 0 || band >= kBands) continue;
    widths[std::size_t(band)].push_back(letter.width);
    heights[std::size_t(band)].push_back(letter.height);
  }
  // Each band's letter shape; a band of too few letters takes its neighbours'.
  std::array<double, kBands> shape{};
  std::vector<double> known;
  for (std::size_t k = 0; k < kBands; ++k) {
    if (widths[k].size() < kLettersPerBand) continue;
    shape[k] = median(widths[k]) / std::max(1.0, median(heights[k]));
    known.push_back(shape[k]);
  }
  if (known.size() < kBands / 2) return std::nullopt;
  for (std::size_t k = 0; k < kBands; ++k)
    if (shape[k] == 0) {
      std::size_t near = kBands;
      for (std::size_t d = 1; d < kBands && near == kBands; ++d) {
        if (k >= d && shape[k - d] > 0)
          near = k - d;
        else if (k + d < kBands && shape[k + d] > 0)
          near = k + d;
      }
      shape[k] = shape[near];
    }
  std::nth_element(known.begin(), known.begin() + std::ptrdiff_t(known.size() / 2), known.end());
  const double typical = known[known.size() / 2];
  // How much each band's columns are to be drawn out, its neighbours' medians smoothing a band
  // whose letters happen to run wide.
  std::array<double, kBands> stretch{};
  for (int k = 0; k < kBands; ++k) {
    std::array<double, 3> three{shape[std::size_t(std::max(0, k - 1))], shape[std::size_t(k)],
                                shape[std::size_t(std::min(kBands - 1, k + 1))]};
    std::nth_element(three.begin(), three.begin() + 1, three.end());
    stretch[std::size_t(k)] = std::clamp(typical / three[1], 0.5, 2.0);
  }
  if (!clearly_uneven(stretch, unevenness)) return std::nullopt;
  // The stretch at each column, between the bands' middles and level beyond the outer ones, and
  // where each column lands.
  auto stretch_at = [&](double x) {
    const double u = std::clamp((x - from) / band_width - 0.5, 0.0, double(kBands - 1));
    const int k = std::min(kBands - 2, int(u));
    return stretch[std::size_t(k)] + (stretch[std::size_t(k) + 1] - stretch[std::size_t(k)]) * (u - k);
  };
  std::vector<double> lands(std::size_t(page.cols) + 1, 0.0);
  for (int x = 0; x < page.cols; ++x) lands[std::size_t(x) + 1] = lands[std::size_t(x)] + stretch_at(x + 0.5);
  const int width = std::max(8, int(std::lround(lands.back())));
  cv::Mat map_x(1, width, CV_32F);
  std::size_t x = 0;
  for (int column = 0; column < width; ++column) {
    const double at = (column + 0.5) * lands.back() / width;
    while (x + 1 < lands.size() - 1 && lands[x + 1] < at) ++x;
    const double t = (at - lands[x]) / std::max(1e-9, lands[x + 1] - lands[x]);
    map_x.at<float>(0, column) = float(double(x) + t - 0.5);
  }
  cv::Mat maps_x, maps_y(page.rows, width, CV_32F);
  cv::repeat(map_x, page.rows, 1, maps_x);
  for (int y = 0; y < page.rows; ++y) maps_y.row(y).setTo(float(y));
  cv::Mat out;
  cv::remap(page, out, maps_x, maps_y, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace jwapp
