// Estimating the paper's light from its paper pixels, and flattening a page's light with it.
#include "paper_background.h"

#include "byte_tables.h"
#include "flat_rows.h"
#include "median_blur.h"
#include "paper_mask.h"
#include "perspective_warp.h"
#include "side_by_side.h"
#include "wide_gaussian.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace jwapp {
namespace {

// Three box blurs make a Gaussian of that sigma at a cost that does not grow with it. The first
// writes out, the others blur it in place: no copy of the image is made to blur.
cv::Mat wide_blur(const cv::Mat& image, double sigma) {
  int width = std::max(1, int(std::lround(2 * sigma))) | 1;
  cv::Mat out;
  cv::blur(image, out, {width, width}, {-1, -1}, cv::BORDER_REFLECT);
  for (int pass = 1; pass < 3; ++pass) cv::blur(out, out, {width, width}, {-1, -1}, cv::BORDER_REFLECT);
  return out;
}

// The paper's pixels as values weighted by being paper (0 or 1), and that weight: what the
// normalised convolution below blurs. The weight is the same for all three channels, so it is
// kept as one.
struct PaperSamples {
  cv::Mat values;  // CV_32FC3
  cv::Mat weight;  // CV_32F
};

// Written pixel by pixel: OpenCV's steps made four pictures of floats for them, and fresh
// memory for pictures of floats costs more here than the arithmetic. The same for the steps below,
// each value by the same float operations in the same order as OpenCV's.
PaperSamples paper_samples(const cv::Mat& picture, const cv::Mat& is_paper) {
  PaperSamples samples{cv::Mat(picture.size(), CV_32FC3), cv::Mat(picture.size(), CV_32F)};
  for (int y = 0; y < picture.rows; ++y) {
    const uchar* paper = is_paper.ptr<uchar>(y);
    const uchar* in = picture.ptr<uchar>(y);
    float* values = samples.values.ptr<float>(y);
    float* weight = samples.weight.ptr<float>(y);
    for (int x = 0; x < picture.cols; ++x) {
      weight[x] = paper[x] ? 1.f : 0.f;
      for (int c = 0; c < 3; ++c) values[3 * x + c] = paper[x] ? float(in[3 * x + c]) : 0.f;
    }
  }
  return samples;
}

// Average of the paper pixels around every pixel (normalised convolution): holes left by
// print, pictures or fingers are filled from the paper around them. Each sum is divided where
// it lies.
cv::Mat spread_paper(const PaperSamples& samples, double sigma) {
  cv::Mat spread = wide_blur(samples.values, sigma);
  const cv::Mat weight = wide_blur(samples.weight, sigma);
  for (int y = 0; y < spread.rows; ++y) {
    const float* weights = weight.ptr<float>(y);
    float* sums = spread.ptr<float>(y);
    for (int x = 0; x < spread.cols; ++x) {
      const float least = std::max(weights[x], 1e-3f);
      for (int c = 0; c < 3; ++c) sums[3 * x + c] /= least;
    }
  }
  return spread;
}

}  // namespace

PaperLight estimate_paper(const cv::Mat& page, const cv::Mat& half) {
  double scale = 1;
  cv::Mat small = working_copy(page, 320, scale, half);
  // A grey closing wider than a stroke removes print; what it leaves that is still not
  // paper-like (colourful or far from it) is left out of the estimate.
  int k = std::max(3, int(std::max(small.cols, small.rows) / 40) | 1);
  cv::Mat closed;
  cv::morphologyEx(small, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
  closed = median_of_5x5(closed);
  cv::Mat hsv;
  cv::cvtColor(closed, hsv, cv::COLOR_BGR2HSV);
  cv::Mat grey_enough, difference, close_enough;
  cv::inRange(hsv, cv::Scalar(0, 0, 40), cv::Scalar(180, 60, 255), grey_enough);
  cv::absdiff(small, closed, difference);
  cv::inRange(difference, cv::Scalar::all(0), cv::Scalar::all(40), close_enough);
  cv::Mat is_paper = grey_enough & close_enough;
  cv::Mat estimate;
  if (cv::countNonZero(is_paper) < int(is_paper.total() / 20)) {
    closed.convertTo(estimate, CV_32FC3);
  } else {
    // Where paper is close by, the near estimate follows the light; inside large holes
    // the far one takes over. The blurs are independent and each too small to share out
    // well over OpenCV's threads: they run side by side.
    const PaperSamples samples = paper_samples(closed, is_paper);
    cv::Mat near, far, weight;
    side_by_side({[&] { near = spread_paper(samples, k); }, [&] { far = spread_paper(samples, 4.0 * k); },
                  [&] { weight = gaussian_blur(is_paper, k); }});
    // Blended into the near estimate where it lies.
    estimate = near;
    const float per_level = float(1.0 / 255);
    for (int y = 0; y < estimate.rows; ++y) {
      const uchar* share = weight.ptr<uchar>(y);
      const float* f = far.ptr<float>(y);
      float* out = estimate.ptr<float>(y);
      for (int x = 0; x < estimate.cols; ++x) {
        const float w = std::min(4.f * (float(share[x]) * per_level), 1.f);
        for (int c = 0; c < 3; ++c) out[3 * x + c] = out[3 * x + c] * w + f[3 * x + c] * (1.f - w);
      }
    }
  }
  cv::GaussianBlur(estimate, estimate, {0, 0}, k / 2.0);
  PaperLight light;
  estimate.convertTo(light.small, CV_8UC3);
  light.page = page.size();
  return light;
}

cv::Mat paper_background(const PaperLight& light) {
  cv::Mat background;
  cv::resize(light.small, background, light.page, 0, 0, cv::INTER_LINEAR);
  return background;
}

cv::Mat paper_background(const PaperLight& light, const cv::Rect& region) {
  // Only the region is interpolated: the bands and corners the clean-up looks at are a
  // small part of a large page. Positions are rounded as cv::warpAffine rounds them (1/1024
  // pixel, then to the nearest 1/32), so the values are the ones it gives, at a fraction of its cost.
  const double sx = double(light.small.cols) / light.page.width, sy = double(light.small.rows) / light.page.height;
  constexpr int kFineBits = 10, kFine = 1 << kFineBits, kHalfStep = kFine / kPositionSteps / 2;
  const int left = cvRound(((region.x + 0.5) * sx - 0.5) * kFine) + kHalfStep;
  const double top = (region.y + 0.5) * sy - 0.5;
  std::vector<int> across(std::size_t(region.width));
  for (int x = 0; x < region.width; ++x) across[x] = (left + cvRound(sx * x * kFine)) >> (kFineBits - kPositionBits);
  return remap_rows(light.small, region.size(), [&](int y, int* xs, int* ys) {
    std::copy(across.begin(), across.end(), xs);
    std::fill_n(ys, region.width, (cvRound((sy * y + top) * kFine) + kHalfStep) >> (kFineBits - kPositionBits));
  });
}

cv::Mat paper_background(const cv::Mat& page) { return paper_background(estimate_paper(page)); }

void fill_with_paper(cv::Mat& page, const cv::Mat& blank) {
  // The median of every third pixel of every third row, from histograms per channel counted
  // in stripes of rows side by side.
  constexpr int kStripes = 16;
  using Counts = std::array<std::array<int, 256>, 3>;
  std::array<Counts, kStripes> stripe_counts{};
  std::array<int, kStripes> stripe_seen{};
  const int sampled_rows = (page.rows + 2) / 3;
  cv::parallel_for_(cv::Range(0, kStripes), [&](const cv::Range& stripes) {
    for (int s = stripes.start; s < stripes.end; ++s)
      for (int k = sampled_rows * s / kStripes; k < sampled_rows * (s + 1) / kStripes; ++k) {
        const uchar* hidden = blank.ptr<uchar>(3 * k);
        const cv::Vec3b* row = page.ptr<cv::Vec3b>(3 * k);
        for (int x = 0; x < page.cols; x += 3)
          if (!hidden[x]) {
            for (int c = 0; c < 3; ++c) ++stripe_counts[s][c][row[x][c]];
            ++stripe_seen[s];
          }
      }
  });
  Counts counts{};
  int seen = 0;
  for (int s = 0; s < kStripes; ++s) {
    seen += stripe_seen[s];
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) counts[c][v] += stripe_counts[s][c][v];
  }
  if (seen == 0) return;
  cv::Vec3b paper;
  for (int c = 0; c < 3; ++c) {
    int below = 0, value = 0;
    while (below + counts[c][value] <= seen / 2) below += counts[c][value++];
    paper[c] = uchar(value);
  }
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uchar* hidden = blank.ptr<uchar>(y);
      cv::Vec3b* row = page.ptr<cv::Vec3b>(y);
      for (int x = 0; x < page.cols; ++x) {
        // Most of a page is seen: clear stretches of the mask go eight bytes at a time.
        if (std::uint64_t bytes; x + 8 <= page.cols && (std::memcpy(&bytes, hidden + x, 8), bytes == 0)) {
          x += 7;
          continue;
        }
        if (hidden[x]) row[x] = paper;
      }
    }
  });
}

cv::Mat identity_curve() {
  cv::Mat lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) lut.at<uchar>(i) = uchar(i);
  return lut;
}

cv::Mat flatten_light(const cv::Mat& page, const PaperLight& light, const cv::Mat& curve, bool gray) {
  const uchar* table = curve.ptr<uchar>();
  if (gray)
    return for_each_flat_row(page, light, CV_8U, [table](const uchar* flat, uchar* out, int cols) {
      gray_of_flat_row(flat, out, cols);
      look_up_bytes(out, out, cols, table);
    });
  return for_each_flat_row(page, light, CV_8UC3, [table](const uchar* flat, uchar* out, int cols) {
    look_up_bytes(flat, out, 3 * cols, table);
  });
}

}  // namespace jwapp
