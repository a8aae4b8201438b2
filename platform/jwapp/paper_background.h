// The colour the paper would have without print: a smooth estimate that carries the
// uneven light of the camera, used to whiten pages and to fill removed parts.
#pragma once

#include "large_pictures.h"

#include <opencv2/core.hpp>

#include <xmmintrin.h>

#include <algorithm>
#include <vector>

namespace jwapp {

// The estimate is kept small; it is smooth, so interpolating it is exact enough.
struct PaperLight {
  cv::Mat small;  // BGR
  cv::Size page;
};

PaperLight estimate_paper(const cv::Mat& page);

// The estimate at full size, BGR, of the whole page or of one region of it.
cv::Mat paper_background(const PaperLight& light);
cv::Mat paper_background(const PaperLight& light, const cv::Rect& region);
cv::Mat paper_background(const cv::Mat& page);

// The page divided by its paper light (paper becomes white, print keeps its colour), each
// value then mapped through the 256-entry curve; gray gives a one-channel page.
// The curve that leaves values as they are.
cv::Mat identity_curve();

cv::Mat flatten_light(const cv::Mat& page, const PaperLight& light, const cv::Mat& curve, bool gray);

// The pass behind flatten_light for callers that finish each pixel themselves:
// finish(const int flat[3], uchar* out) with the flattened B, G, R values (0..255)
// writes one pixel of type out_type. Rows run in parallel.
template <class Finish>
cv::Mat for_each_flattened(const cv::Mat& page, const PaperLight& light, int out_type, Finish finish) {
  // 255 / paper, interpolated on the fly row by row: the page is large and this is the
  // only pass over it.
  cv::Mat gain_small;
  cv::Mat safe = cv::max(light.small, cv::Scalar::all(16));
  safe.convertTo(gain_small, CV_32FC3);
  cv::divide(255.0, gain_small, gain_small);
  const int sw = gain_small.cols, sh = gain_small.rows;
  const double fx = double(sw) / page.cols, fy = double(sh) / page.rows;
  std::vector<int> x0(page.cols);
  std::vector<float> wx(page.cols);
  for (int x = 0; x < page.cols; ++x) {
    double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, sw - 1.0);
    x0[x] = std::min(int(sx), std::max(0, sw - 2));
    wx[x] = float(sw > 1 ? sx - x0[x] : 0.0);
  }
  cv::Mat out = large_picture(page.size(), out_type);
  const std::size_t out_step = out.elemSize();
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    // A row's gains, then its flattened values, each in a pass of its own: the plain
    // multiply over the whole row runs as vector code.
    // One float more in each: a pixel's gains are made and stored four lanes at a time.
    std::vector<float> gain_row(std::size_t(sw) * 3 + 1), gain(std::size_t(page.cols) * 3 + 1);
    std::vector<int> flat(std::size_t(page.cols) * 3);
    // Local copies: stores through the output pointer would otherwise make the compiler load
    // them again for every pixel.
    const Finish finish_pixel = finish;
    const std::size_t step = out_step;
    const int cols = page.cols;
    for (int y = rows.start; y < rows.end; ++y) {
      double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, sh - 1.0);
      int y0 = std::min(int(sy), std::max(0, sh - 2));
      float wy = float(sh > 1 ? sy - y0 : 0.0);
      const float* a = gain_small.ptr<float>(y0);
      const float* b = gain_small.ptr<float>(std::min(y0 + 1, sh - 1));
      for (int i = 0; i < sw * 3; ++i) gain_row[i] = a[i] + (b[i] - a[i]) * wy;
      // B, G, R and the next pixel's B in the lanes; that fourth lane is overwritten next.
      float* g = gain.data();
      const int next = sw > 1 ? 3 : 0;
      for (int x = 0; x < cols; ++x, g += 3) {
        const float* g0 = gain_row.data() + std::size_t(x0[x]) * 3;
        const __m128 left = _mm_loadu_ps(g0), right = _mm_loadu_ps(g0 + next);
        _mm_storeu_ps(g, _mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(right, left), _mm_set1_ps(wx[x]))));
      }
      g = gain.data();
      const uchar* p = page.ptr<uchar>(y);
      int* v = flat.data();
      // Limited before the conversion: the same values, and the vector code has no integer minimum.
      for (int i = 0; i < 3 * cols; ++i) v[i] = int(std::min(255.0f, float(p[i]) * g[i]));
      uchar* o = out.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x, v += 3, o += step) finish_pixel(v, o);
    }
  });
  return out;
}

}  // namespace jwapp
