// Evening a flattened page's shade column by column and painting the bed at its ends as paper.
// A block of sixteen columns gathers its samples sixteen rows at a time where AVX-512 runs.
#include "column_paper.h"

#include "halving.h"
#include "top_byte_order.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <immintrin.h>

namespace jwapp {
namespace {

// Every few rows of the page's middle tell a column's paper; print covers well under a tenth
// of a column, so the tenth of its samples around the ninetieth lightest in a hundred is paper.
constexpr int kRowStep = 4;
constexpr double kLightFrom = 0.85, kLightTo = 0.95;
// The open paper is lit within this share of its own level across the page; only shade deeper
// than that is evened, so that a page without curl keeps its bytes.
constexpr double kOpenLight = 0.95;
// Shade is lifted by at most half again, as much as paper turned about 50 degrees from the
// light loses: deeper shade lies in the fold and on the strip of the facing page beyond it,
// whose print, lifted, reads as stray marks beside this page's lines.
constexpr double kMostGain = 1.5;
// The bed the edges leave at the ends of the page lies within this share of its height.
constexpr double kDeepestBed = 0.05;
// A pixel is not paper where a channel strays from its column's paper by this share of it.
constexpr double kUnlikePaper = 0.3;
// The bed runs along the edge; print touching it comes in marks no wider than a few letters,
// which an opening by this share of the page's width removes.
constexpr double kBedRun = 0.04;
// The rows a lens and the page's compression blend bed and paper in at the edge, and how far
// from the paper a pixel of them strays that shows as a line along it.
constexpr int kBlend = 2;
constexpr double kFaintlyUnlike = 0.05;

int grey_of(const cv::Vec3b& p) { return (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8; }

// A sample as one word, its grey in the top byte above its colour. Ordered by the grey alone as
// std::sort orders them, so that ties fall as they always did.
std::uint32_t packed_sample(const cv::Vec3b& p) {
  return std::uint32_t(grey_of(p)) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// The samples of sixteen pixels from p at once: each pixel's bytes spread to a word of its own,
// its grey added above them. The masked forms: GCC 12 warns of the unset lanes the plain ones
// pass along.
constexpr __mmask16 kAll = 0xFFFF;
constexpr __mmask8 kEight = 0xFF;

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) __m512i packed_sixteen(const cv::Vec3b* p) {
  // Pixel i's three bytes to the low three of word i.
  const __m512i spread =
      _mm512_setr_epi32(0x00020100, 0x00050403, 0x00080706, 0x000B0A09, 0x000E0D0C, 0x0011100F, 0x00141312, 0x00171615,
                        0x001A1918, 0x001D1C1B, 0x00201F1E, 0x00232221, 0x00262524, 0x00292827, 0x002C2B2A, 0x002F2E2D);
  const __m512i bytes = _mm512_maskz_loadu_epi8((__mmask64{1} << 48) - 1, p);
  const __m512i colour = _mm512_maskz_permutexvar_epi8(__mmask64(0x7777777777777777), spread, bytes);
  const __m512i low = _mm512_set1_epi32(0xFF);
  const __m512i blue = _mm512_and_si512(colour, low);
  const __m512i green = _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, colour, 8), low);
  const __m512i red = _mm512_maskz_srli_epi32(kAll, colour, 16);
  const __m512i grey = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(blue, _mm512_set1_epi32(29)),
                                                         _mm512_mullo_epi32(green, _mm512_set1_epi32(150))),
                                        _mm512_mullo_epi32(red, _mm512_set1_epi32(77)));
  return _mm512_or_si512(colour, _mm512_maskz_slli_epi32(kAll, _mm512_maskz_srli_epi32(kAll, grey, 8), 24));
}

// Sixteen rows of sixteen words turned so that row i holds what column i held.
__attribute__((target("avx512f"))) void transpose_sixteen(__m512i rows[16]) {
  __m512i pairs[16], quads[16];
  for (int i = 0; i < 16; i += 2) {
    pairs[i] = _mm512_maskz_unpacklo_epi32(kAll, rows[i], rows[i + 1]);
    pairs[i + 1] = _mm512_maskz_unpackhi_epi32(kAll, rows[i], rows[i + 1]);
  }
  for (int i = 0; i < 16; i += 4) {
    quads[i] = _mm512_maskz_unpacklo_epi64(kEight, pairs[i], pairs[i + 2]);
    quads[i + 1] = _mm512_maskz_unpackhi_epi64(kEight, pairs[i], pairs[i + 2]);
    quads[i + 2] = _mm512_maskz_unpacklo_epi64(kEight, pairs[i + 1], pairs[i + 3]);
    quads[i + 3] = _mm512_maskz_unpackhi_epi64(kEight, pairs[i + 1], pairs[i + 3]);
  }
  for (int i = 0; i < 16; i += 8)
    for (int j = 0; j < 4; ++j) {
      pairs[i + j] = _mm512_maskz_shuffle_i32x4(kAll, quads[i + j], quads[i + 4 + j], 0x88);
      pairs[i + 4 + j] = _mm512_maskz_shuffle_i32x4(kAll, quads[i + j], quads[i + 4 + j], 0xDD);
    }
  for (int j = 0; j < 8; ++j) {
    rows[j] = _mm512_maskz_shuffle_i32x4(kAll, pairs[j], pairs[8 + j], 0x88);
    rows[8 + j] = _mm512_maskz_shuffle_i32x4(kAll, pairs[j], pairs[8 + j], 0xDD);
  }
}

// A block's samples from row from on, each column's n samples a run of their own.
void gather_each(const cv::Mat& page, int first_row, std::size_t from, std::size_t n, int x0, int width,
                 std::uint32_t* samples) {
  for (std::size_t k = from; k < n; ++k) {
    const cv::Vec3b* row = page.ptr<cv::Vec3b>(first_row + int(k) * kRowStep) + x0;
    for (int i = 0; i < width; ++i) samples[std::size_t(i) * n + k] = packed_sample(row[i]);
  }
}

// The same for a block of sixteen columns, sixteen rows packed and turned in registers at a time.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void gather_by_sixteens(const cv::Mat& page, int first_row,
                                                                               std::size_t n, int x0,
                                                                               std::uint32_t* samples) {
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    __m512i rows[16];
    for (int j = 0; j < 16; ++j)
      rows[j] = packed_sixteen(page.ptr<cv::Vec3b>(first_row + int(k) * kRowStep + j * kRowStep) + x0);
    transpose_sixteen(rows);
    for (int i = 0; i < 16; ++i) _mm512_storeu_si512(samples + std::size_t(i) * n + k, rows[i]);
  }
  gather_each(page, first_row, k, n, x0, 16, samples);
}

// The colour of each column's paper: the mean of its samples from kLightFrom to kLightTo of
// the way from the darkest to the lightest.
std::vector<cv::Vec3f> column_paper(const cv::Mat& page) {
  const int from = page.rows / 10, to = page.rows - page.rows / 10;
  std::vector<cv::Vec3f> paper(std::size_t(page.cols));
  // The samples of a block of columns are gathered row by row, where a column's, a row apart
  // each, would each fetch a cache line of their own; each column's come in the same order.
  constexpr int kBlock = 16;
  const std::size_t n = std::size_t((to - from + kRowStep - 1) / kRowStep);
  const std::size_t lo = std::size_t(kLightFrom * double(n));
  const std::size_t hi = std::clamp(std::size_t(kLightTo * double(n)), lo + 1, n);
  static const bool by_sixteens =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  cv::parallel_for_(cv::Range(0, (page.cols + kBlock - 1) / kBlock), [&](const cv::Range& blocks) {
    std::vector<std::uint32_t> samples(n * kBlock);
    TopByteScratch scratch;
    for (int block = blocks.start; block < blocks.end; ++block) {
      const int x0 = block * kBlock, width = std::min(kBlock, page.cols - x0);
      if (by_sixteens && width == kBlock)
        gather_by_sixteens(page, from, n, x0, samples.data());
      else
        gather_each(page, from, 0, n, x0, width, samples.data());
      for (int i = 0; i < width; ++i) {
        std::uint32_t* column = samples.data() + std::size_t(i) * n;
        order_by_top_byte_within(column, n, lo, hi, scratch);
        // Whole sums of bytes: exact in floats too, whatever their order.
        int sum[3] = {0, 0, 0};
        for (std::size_t k = lo; k < hi; ++k)
          for (int c = 0; c < 3; ++c) sum[c] += int(column[k] >> (8 * c) & 0xFF);
        paper[std::size_t(x0 + i)] = cv::Vec3f(float(sum[0]), float(sum[1]), float(sum[2])) / float(hi - lo);
      }
    }
  });
  return paper;
}

float grey_of(const cv::Vec3f& p) { return (29 * p[0] + 150 * p[1] + 77 * p[2]) / 256; }

// Each column's gain that lifts its paper to the open paper's light, 1 where it is lit so.
std::vector<float> shade_gains(const std::vector<cv::Vec3f>& paper) {
  std::vector<float> level(paper.size());
  for (std::size_t x = 0; x < paper.size(); ++x) level[x] = grey_of(paper[x]);
  // The open paper: the middle half of the page's columns.
  std::vector<float> middle(level.begin() + std::ptrdiff_t(level.size() / 4),
                            level.end() - std::ptrdiff_t(level.size() / 4));
  std::nth_element(middle.begin(), middle.begin() + std::ptrdiff_t(middle.size() / 2), middle.end());
  const float open = middle.empty() ? 0.f : middle[middle.size() / 2];
  std::vector<float> gains(paper.size(), 1.f);
  for (std::size_t x = 0; x < paper.size(); ++x)
    if (level[x] > 0) gains[x] = std::clamp(float(kOpenLight) * open / level[x], 1.f, float(kMostGain));
  return gains;
}

// The shaded columns, those whose gain is not 1: only they change; most of the page is open paper.
std::vector<int> shaded_columns(const std::vector<float>& gains) {
  std::vector<int> shaded;
  for (std::size_t x = 0; x < gains.size(); ++x)
    if (gains[x] != 1.f) shaded.push_back(int(x));
  return shaded;
}

void apply_gains(cv::Mat& page, const std::vector<float>& gains, const std::vector<int>& shaded) {
  if (shaded.empty()) return;
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      cv::Vec3b* row = page.ptr<cv::Vec3b>(y);
      for (const int x : shaded)
        for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * gains[std::size_t(x)]);
    }
  });
}

// How deep the bed reaches into each column from one end of the page (the top, or else the
// bottom): the run of pixels unlike the column's paper from the end, opened across the
// columns so that only runs along the edge stay. The page's sides are taken to go on as they
// end, so that bed in a corner stays: a corner holds margin, no print.
std::vector<int> bed_depths(const cv::Mat& page, const std::vector<cv::Vec3f>& paper, bool top) {
  const int deepest = std::max(2, int(kDeepestBed * page.rows));
  std::vector<float> run(std::size_t(page.cols), 0);
  std::vector<int> blend(std::size_t(page.cols), 0);
  for (int x = 0; x < page.cols; ++x) {
    const cv::Vec3f& colour = paper[std::size_t(x)];
    const float level = std::max(1.f, grey_of(colour));
    auto strays = [&](int depth, double share) {
      const cv::Vec3b p = page.at<cv::Vec3b>(top ? depth : page.rows - 1 - depth, x);
      return std::max({std::abs(p[0] - colour[0]), std::abs(p[1] - colour[1]), std::abs(p[2] - colour[2])}) >
             float(share) * level;
    };
    // The bed may lie a little in from the edge, past paper filled in where the frame or the
    // levelling of the lines left none.
    const int nearest = deepest / 2;
    int depth = 0;
    while (depth < nearest && !strays(depth, kUnlikePaper)) ++depth;
    if (depth == nearest) depth = 0;
    while (depth < deepest && strays(depth, kUnlikePaper)) ++depth;
    run[std::size_t(x)] = float(depth);
    int blended = 0;
    while (blended < std::min(kBlend, page.rows) && strays(blended, kFaintlyUnlike)) ++blended;
    blend[std::size_t(x)] = blended;
  }
  const int width = std::max(3, int(kBedRun * page.cols)) | 1;
  cv::Mat opened;
  cv::morphologyEx(cv::Mat(1, page.cols, CV_32F, run.data()), opened, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, {width, 1}), {-1, -1}, 1, cv::BORDER_REPLICATE);
  // The edge's own row or two, half bed and half paper, reach no deeper however short: print
  // the edge cuts runs on inward.
  std::vector<int> depths(std::size_t(page.cols));
  for (int x = 0; x < page.cols; ++x) {
    const int along = int(opened.at<float>(x)), here = int(run[std::size_t(x)]);
    depths[std::size_t(x)] = along > 0 ? std::min(deepest, along + kBlend) : here <= kBlend ? blend[std::size_t(x)] : 0;
  }
  return depths;
}

// Returns how deep it painted at most.
int paint_bed(cv::Mat& page, const std::vector<cv::Vec3f>& paper, bool top) {
  const std::vector<int> depths = bed_depths(page, paper, top);
  for (int x = 0; x < page.cols; ++x) {
    const cv::Vec3f& p = paper[std::size_t(x)];
    const cv::Vec3b colour(cv::saturate_cast<uchar>(p[0]), cv::saturate_cast<uchar>(p[1]),
                           cv::saturate_cast<uchar>(p[2]));
    for (int d = 0; d < depths[std::size_t(x)]; ++d) page.at<cv::Vec3b>(top ? d : page.rows - 1 - d, x) = colour;
  }
  return depths.empty() ? 0 : *std::max_element(depths.begin(), depths.end());
}

// The half made again where the cleaning changed the page: over the shaded columns, a run of
// them at a time, and the rows the bed was painted in at either end.
void halve_cleaned_again(const cv::Mat& page, cv::Mat& half, const std::vector<int>& shaded, int top, int bottom) {
  for (std::size_t i = 0; i < shaded.size();) {
    std::size_t end = i + 1;
    while (end < shaded.size() && shaded[end] <= shaded[end - 1] + 2) ++end;
    const int first = shaded[i] / 2, last = shaded[end - 1] / 2;
    halve_again(page, half, {first, 0, last - first + 1, half.rows});
    i = end;
  }
  if (top > 0) halve_again(page, half, {0, 0, half.cols, (top + 1) / 2});
  if (bottom > 0) {
    const int from = (page.rows - bottom) / 2;
    halve_again(page, half, {0, from, half.cols, half.rows - from});
  }
}

}  // namespace

void fill_with_column_paper(cv::Mat& page, const cv::Mat& blank) {
  if (page.type() != CV_8UC3 || page.rows < 16) return;
  const std::vector<cv::Vec3f> paper = column_paper(page);
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uchar* hidden = blank.ptr<uchar>(y);
      cv::Vec3b* row = page.ptr<cv::Vec3b>(y);
      for (int x = 0; x < page.cols; ++x)
        if (hidden[x]) row[x] = cv::Vec3b(paper[std::size_t(x)]);
    }
  });
}

void clean_flattened_page(cv::Mat& page, cv::Mat* half) {
  if (page.type() != CV_8UC3 || page.cols < 16 || page.rows < 16) return;
  const std::vector<cv::Vec3f> paper = column_paper(page);
  const std::vector<float> gains = shade_gains(paper);
  const std::vector<int> shaded = shaded_columns(gains);
  apply_gains(page, gains, shaded);
  // The bed is told from the paper and painted as it where the shade was lifted.
  std::vector<cv::Vec3f> lifted = paper;
  for (std::size_t x = 0; x < lifted.size(); ++x) lifted[x] *= gains[x];
  const int top = paint_bed(page, lifted, true);
  const int bottom = paint_bed(page, lifted, false);
  if (half) halve_cleaned_again(page, *half, shaded, top, bottom);
}

}  // namespace jwapp
