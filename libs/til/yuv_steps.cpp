// The generic back end's YCbCr steps (ITU-R BT.601 studio range) on whole rows.
#include "yuv_steps.h"

#include "failure.h"
#include "opencv_steps.h"
#include "row_loop.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <memory>

namespace til {

namespace {

// OpenCV converts YUY2 in whole pixel pairs. A row of odd width ends in half a
// pair (Y, Cb); it is completed with the same Y and the Cr of the pair before,
// or neutral chroma when there is none.
cv::Mat whole_pairs(const ImageView& yuy2) {
  const cv::Mat rows = as_mat(yuy2, 2);
  if (yuy2.width % 2 == 0) return rows;
  cv::Mat padded(yuy2.height, yuy2.width + 1, CV_8UC2);
  const size_t row_bytes = static_cast<size_t>(yuy2.width) * 2;
  for (int y = 0; y < yuy2.height; ++y) {
    uint8_t* row = padded.ptr(y);
    std::memcpy(row, yuy2.row(y), row_bytes);
    row[row_bytes] = row[row_bytes - 2];
    row[row_bytes + 1] = row_bytes >= 4 ? row[row_bytes - 3] : 128;
  }
  return padded;
}

// BT.601 studio range in 8-bit fixed point.
uint8_t luma_of(int r, int g, int b) { return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }

uint8_t cb_of(int r, int g, int b) { return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128); }

uint8_t cr_of(int r, int g, int b) { return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128); }

uint8_t* plane_row(uint8_t* plane, int stride, int row) {
  return plane + static_cast<size_t>(row) * static_cast<size_t>(stride);
}

// The whole 2 x 2 blocks of a pair of rows, `columns` even. The rows are first
// split into colour planes in `scratch` (columns * 6 bytes) so that every loop
// after runs over contiguous bytes without a branch and the compiler turns it
// into vector code; the arithmetic is that of the edge blocks with a count of
// four. Splitting packed pixels needs byte shuffles, hence the clones.
template <int Red>
[[gnu::always_inline]] inline void nv12_whole_blocks(const uint8_t* top, const uint8_t* bottom, uint8_t* luma_top,
                                                     uint8_t* luma_bottom, uint8_t* chroma, uint8_t* scratch,
                                                     int columns) {
  constexpr int Blue = 2 - Red;
  uint8_t* const red[2] = {scratch, scratch + columns};
  uint8_t* const green[2] = {scratch + 2 * columns, scratch + 3 * columns};
  uint8_t* const blue[2] = {scratch + 4 * columns, scratch + 5 * columns};
  const uint8_t* const rows[2] = {top, bottom};
  uint8_t* const lumas[2] = {luma_top, luma_bottom};
  for (int half = 0; half < 2; ++half) {
    const uint8_t* pixels = rows[half];
    for (int x = 0; x < columns; ++x) {
      red[half][x] = pixels[3 * x + Red];
      green[half][x] = pixels[3 * x + 1];
      blue[half][x] = pixels[3 * x + Blue];
    }
    for (int x = 0; x < columns; ++x) lumas[half][x] = luma_of(red[half][x], green[half][x], blue[half][x]);
  }
  for (int x = 0; x < columns; x += 2) {
    const int r = (red[0][x] + red[0][x + 1] + red[1][x] + red[1][x + 1] + 2) >> 2;
    const int g = (green[0][x] + green[0][x + 1] + green[1][x] + green[1][x + 1] + 2) >> 2;
    const int b = (blue[0][x] + blue[0][x + 1] + blue[1][x] + blue[1][x + 1] + 2) >> 2;
    chroma[x] = cb_of(r, g, b);
    chroma[x + 1] = cr_of(r, g, b);
  }
}

// Clones are made of plain functions: clang cannot clone a template.
[[gnu::target_clones("avx2", "ssse3", "default")]] void nv12_whole_blocks_rgb(const uint8_t* top, const uint8_t* bottom,
                                                                              uint8_t* luma_top, uint8_t* luma_bottom,
                                                                              uint8_t* chroma, uint8_t* scratch,
                                                                              int columns) {
  nv12_whole_blocks<0>(top, bottom, luma_top, luma_bottom, chroma, scratch, columns);
}

[[gnu::target_clones("avx2", "ssse3", "default")]] void nv12_whole_blocks_bgr(const uint8_t* top, const uint8_t* bottom,
                                                                              uint8_t* luma_top, uint8_t* luma_bottom,
                                                                              uint8_t* chroma, uint8_t* scratch,
                                                                              int columns) {
  nv12_whole_blocks<2>(top, bottom, luma_top, luma_bottom, chroma, scratch, columns);
}

// The blocks of a pair of rows from column `from` on, each the pixels there
// are: the odd right and bottom edges. Chroma comes from the block's mean colour.
void nv12_edge_blocks(const ImageView& source, bool rgb, int pair, int from, uint8_t* const planes[2],
                      const int strides[2]) {
  const int red = rgb ? 0 : 2;
  const int blue = 2 - red;
  const int top = pair * 2;
  const int rows = std::min(2, source.height - top);
  for (int x = from; x < source.width; x += 2) {
    const int columns = std::min(2, source.width - x);
    int sum[3] = {0, 0, 0};
    for (int dy = 0; dy < rows; ++dy) {
      const uint8_t* pixel = source.row(top + dy) + static_cast<size_t>(x) * 3;
      uint8_t* luma = plane_row(planes[0], strides[0], top + dy) + x;
      for (int dx = 0; dx < columns; ++dx, pixel += 3) {
        luma[dx] = luma_of(pixel[red], pixel[1], pixel[blue]);
        for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
      }
    }
    const int count = rows * columns;
    const int r = (sum[red] + count / 2) / count;
    const int g = (sum[1] + count / 2) / count;
    const int b = (sum[blue] + count / 2) / count;
    uint8_t* chroma = plane_row(planes[1], strides[1], pair) + x;
    chroma[0] = cb_of(r, g, b);
    chroma[1] = cr_of(r, g, b);
  }
}

// One pair of rows: the luma of each pixel and one Cb, Cr pair for each 2 x 2 block.
void nv12_row_pair(const ImageView& source, bool rgb, int pair, uint8_t* const planes[2], const int strides[2]) {
  const int top = pair * 2;
  const int columns = top + 1 < source.height ? source.width / 2 * 2 : 0;
  if (columns > 0) {
    const auto scratch = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(columns) * 6);
    const auto whole_blocks = rgb ? nv12_whole_blocks_rgb : nv12_whole_blocks_bgr;
    whole_blocks(source.row(top), source.row(top + 1), plane_row(planes[0], strides[0], top),
                 plane_row(planes[0], strides[0], top + 1), plane_row(planes[1], strides[1], pair), scratch.get(),
                 columns);
  }
  nv12_edge_blocks(source, rgb, pair, columns, planes, strides);
}

}  // namespace

Dib yuy2_to_24_generic(const ImageView& yuy2, bool rgb) {
  Dib result = Dib::allocate(yuy2.width, yuy2.height, 24);
  mapping_exceptions<cv::Exception>(TIL_ERROR_COLOR_CONVERSION, [&] {
    const int code = rgb ? cv::COLOR_YUV2RGB_YUY2 : cv::COLOR_YUV2BGR_YUY2;
    const cv::Mat pairs = whole_pairs(yuy2);
    cv::Mat out = as_mat(result);
    if (pairs.cols == yuy2.width) {
      cv::cvtColor(pairs, out, code);
      require(out.data == result.pixels.data(), TIL_ERROR_COLOR_CONVERSION);
      return;
    }
    cv::Mat converted;
    cv::cvtColor(pairs, converted, code);
    converted.colRange(0, yuy2.width).copyTo(out);
  });
  return result;
}

void to_nv12(const ImageView& source, bool rgb, uint8_t* const planes[2], const int strides[2]) {
  // Written straight into the caller's planes: the encoder converts every frame.
  for_each_row((source.height + 1) / 2, [&](int pair) { nv12_row_pair(source, rgb, pair, planes, strides); });
}

}  // namespace til
