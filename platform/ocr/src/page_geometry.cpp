// Page and text sizes of the word-processor writers.
#include "page_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ocr {

namespace {

// Turns the pixel measures of a recognised page into word-processor units: the page's sides into
// twips, a paragraph's line heights into half-points. Both conversions go through
// effective_resolution, which takes 300 dpi for a page without a resolution. A paragraph's text
// loses its line breaks, so that the reader's program can wrap it anew.
constexpr int kTwipsPerInch = 1440;
// A text line's box spans ascenders to descenders, a little more than the font's size.
constexpr double kFontSizePerLineHeight = 0.85;

int effective_resolution(int resolution) { return resolution > 0 ? resolution : 300; }

}  // namespace

PageTwips page_twips(const PageLayout& page, const RtfExportParams& params) {
  // A zero or negative side makes mode 2 fall back to the picture's size.
  if (params.page_size_mode == 2 && params.page_width > 0 && params.page_height > 0) {
    return {params.page_width, params.page_height};
  }
  const double resolution = effective_resolution(page.resolution);
  return {static_cast<int>(std::lround(page.width * kTwipsPerInch / resolution)),
          static_cast<int>(std::lround(page.height * kTwipsPerInch / resolution))};
}

int paragraph_half_points(const Paragraph& paragraph, int resolution) {
  std::vector<int> heights;
  for (const Line& line : paragraph.lines) heights.push_back(line.box.height());
  if (heights.empty()) return 24;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  // A median height of 50 px at 300 dpi is 12 points, times 0.85 is 10.2, which rounds to 20
  // half-points.
  const double points = heights[heights.size() / 2] * 72.0 / effective_resolution(resolution) * kFontSizePerLineHeight;
  return std::clamp(static_cast<int>(std::lround(points * 2)), 8, 400);
}

std::string paragraph_text(const Paragraph& paragraph) {
  std::string text;
  for (const Line& line : paragraph.lines) {
    for (const Word& word : line.words) {
      if (!text.empty()) text += ' ';
      text += word.text;
    }
  }
  return text;
}

}  // namespace ocr
