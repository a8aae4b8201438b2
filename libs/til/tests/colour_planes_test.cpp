// NV12 and YUY2 conversions against the BT.601 studio-range formulas.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace til_test;

namespace {

// ITU-R BT.601 studio range, computed in floating point as the reference.
struct Ycbcr {
  double y, cb, cr;
};

// Takes channels of 0 to 255 in the order red, green, blue. The luma weights add up to 219, so
// black gives 16 and white 235, while the chroma weights cancel out and leave any gray at 128.
Ycbcr ycbcr_of(double r, double g, double b) {
  return {16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255, 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255,
          128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255};
}

// The way back, returned as red, green, blue. 1.164383 is 255 / 219, so luma 235 with neutral
// chroma comes out as 255. The clamp is needed because many luma and chroma triples lie outside
// the RGB cube.
cv::Vec3d rgb_of(double y, double cb, double cr) {
  const double luma = 1.164383 * (y - 16);
  auto clamp = [](double v) { return std::clamp(v, 0.0, 255.0); };
  return {clamp(luma + 1.596027 * (cr - 128)), clamp(luma - 0.391762 * (cb - 128) - 0.812968 * (cr - 128)),
          clamp(luma + 2.017232 * (cb - 128))};
}

// A smooth picture, so that where a chroma sample is taken matters little.
cv::Mat smooth_bgr(int width, int height) {
  cv::Mat image(height, width, CV_8UC3);
  // The slopes stay inside a byte at the sizes used: at 32 x 16 blue ends at 40 + 31 * 3 = 133,
  // green at 200 - 15 * 2 = 170 and red at 90 + 46 = 136, so nothing wraps round and breaks the
  // smoothness.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(40 + x * 3), static_cast<uint8_t>(200 - y * 2),
                                            static_cast<uint8_t>(90 + (x + y)));
  return image;
}

std::vector<uint8_t> as_dib(const cv::Mat& image) {
  const int bits = static_cast<int>(image.elemSize()) * 8;
  std::vector<uint8_t> dib(stride(image.cols, bits) * static_cast<size_t>(image.rows), 0);
  // The view already has the image's size and type, so copyTo fills the rows of dib in place and
  // the zeroed padding between them stays.
  image.copyTo(view(dib, image.cols, image.rows, bits));
  return dib;
}

}  // namespace

TEST(ColourPlanes, Nv12IsStudioRangeBt601WithChromaOfEachPixelPair) {
  const Handle handle = started_handle();
  for (const auto& [width, height] : {std::pair{32, 16}, std::pair{17, 9}}) {
    const cv::Mat bgr = smooth_bgr(width, height);
    // Rounded up, so the lone last column and row of a 17 x 9 picture get chroma of their own: 9
    // pairs by 5 rows.
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    // Planes with strides of the caller's own, wider than the rows.
    const int luma_stride = width + 5;
    const int chroma_stride = chroma_width * 2 + 3;
    for (int format : {TIL_DIB_BGR, TIL_DIB_RGB}) {
      cv::Mat input = bgr.clone();
      // Only the byte order of the source changes. The expected values below come from bgr in both
      // rounds, so both formats must produce the same planes.
      if (format == TIL_DIB_RGB) cv::cvtColor(bgr, input, cv::COLOR_BGR2RGB);
      const auto source = as_dib(input);
      // Zeroed so that a byte written past a row can be told from an untouched one.
      std::vector<uint8_t> luma(static_cast<size_t>(luma_stride) * height, 0);
      std::vector<uint8_t> chroma(static_cast<size_t>(chroma_stride) * chroma_height, 0);
      unsigned char* const planes[2] = {luma.data(), chroma.data()};
      const int strides[2] = {luma_stride, chroma_stride};
      ASSERT_EQ(TIL_DIB_To_NV12(handle.get(), format, width, height, source.data(), planes, strides), 0);

      int worst_luma = 0;
      int worst_chroma = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
          const Ycbcr expected = ycbcr_of(p[2], p[1], p[0]);
          worst_luma =
              std::max(worst_luma, static_cast<int>(std::lround(std::abs(luma[y * luma_stride + x] - expected.y))));
          // Looks at the upper left pixel of each 2 x 2 block. As x is even here, it is also the
          // byte offset of the Cb and Cr pair in the chroma row.
          if (x % 2 == 0 && y % 2 == 0) {
            const uint8_t* pair = &chroma[(y / 2) * chroma_stride + x];
            // The cast drops the fraction, so the limit of 3 below admits a difference of just
            // under 4; luma is rounded instead.
            worst_chroma = std::max({worst_chroma, static_cast<int>(std::abs(pair[0] - expected.cb)),
                                     static_cast<int>(std::abs(pair[1] - expected.cr))});
          }
        }
        EXPECT_EQ(luma[y * luma_stride + width], 0) << "nothing is written past a row";
      }
      EXPECT_LE(worst_luma, 1) << width << " x " << height << " format " << format;
      EXPECT_LE(worst_chroma, 3) << width << " x " << height;  // the mean of a 2 x 2 block
    }
  }
}

namespace {

// The 8-bit fixed-point form of BT.601 studio range the encoder has always
// been fed, for one pixel or one block's rounded mean colour.
uint8_t fixed_point_luma(int r, int g, int b) {
  // The weights are in 256ths and 128 rounds to nearest. White gives (220 * 255 + 128) >> 8 = 219,
  // plus 16 is 235.
  return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// Each row of weights adds up to zero, so grays land on 128. Sums can be negative and the shift
// must round them down: pure red gives (-9690 + 128) >> 8 = -38, hence a Cb of 90.
std::pair<uint8_t, uint8_t> fixed_point_chroma(int r, int g, int b) {
  return {static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
          static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

}  // namespace

// Unlike the smooth picture above, noise allows no tolerance: each luma byte and each chroma byte
// must equal the fixed-point result, with chroma taken from the block's rounded mean.
TEST(ColourPlanes, Nv12IsExactOnNoiseAcrossVectorWidthsAndOddEdges) {
  const Handle handle = started_handle();
  // Widths around whole vectors and their remainders; odd sizes end in part blocks.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 5}, std::pair{64, 4},
                                      std::pair{70, 6}, std::pair{97, 7}, std::pair{130, 3}}) {
    const auto source = random_dib(width, height, 24, static_cast<unsigned>(width * 31 + height));
    const size_t source_stride = stride(width, 24);
    // An odd width still needs a full Cb and Cr pair for its last column: 97 pixels take 98 bytes.
    const int chroma_stride = width + width % 2;
    for (int format : {TIL_DIB_BGR, TIL_DIB_RGB}) {
      // Byte offset of red within a pixel. Green is at 1 in both formats and blue at 2 - red.
      const int red = format == TIL_DIB_RGB ? 0 : 2;
      std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
      std::vector<uint8_t> chroma(static_cast<size_t>(chroma_stride) * ((height + 1) / 2));
      unsigned char* const planes[2] = {luma.data(), chroma.data()};
      const int strides[2] = {width, chroma_stride};
      ASSERT_EQ(TIL_DIB_To_NV12(handle.get(), format, width, height, source.data(), planes, strides), 0);

      // Mismatches are counted over the whole picture, so a failure on noise prints one line
      // rather than one for each byte.
      int wrong = 0;
      // Walks the picture block by block. The std::min bounds cut blocks at the right and bottom
      // edges, so a 3 x 5 picture has blocks of four, two and one pixels.
      for (int top = 0; top < height; top += 2) {
        for (int left = 0; left < width; left += 2) {
          int sum[3] = {0, 0, 0};
          int count = 0;
          for (int y = top; y < std::min(top + 2, height); ++y) {
            for (int x = left; x < std::min(left + 2, width); ++x) {
              const uint8_t* p = &source[y * source_stride + x * 3];
              wrong += luma[y * width + x] != fixed_point_luma(p[red], p[1], p[2 - red]);
              for (int c = 0; c < 3; ++c) sum[c] += p[c];
              ++count;
            }
          }
          int mean[3];
          // Rounds to nearest with halves going up: a sum of 10 over four pixels gives (10 + 2) /
          // 4 = 3. A single pixel adds 1 / 2 = 0 and keeps its own value.
          for (int c = 0; c < 3; ++c) mean[c] = (sum[c] + count / 2) / count;
          const auto [cb, cr] = fixed_point_chroma(mean[red], mean[1], mean[2 - red]);
          const uint8_t* pair = &chroma[(top / 2) * chroma_stride + left];
          wrong += (pair[0] != cb) + (pair[1] != cr);
        }
      }
      EXPECT_EQ(wrong, 0) << width << " x " << height << " format " << format;
    }
  }
}

TEST(ColourPlanes, Yuy2IsStudioRangeBt601OnEvenAndOddWidths) {
  const Handle handle = started_handle();
  for (const auto& [width, height] : {std::pair{16, 4}, std::pair{9, 3}, std::pair{1, 2}}) {
    cv::Mat yuy2(height, width, CV_8UC2);
    // The upper bound of randu is exclusive, so luma runs from 16 to 235 and chroma from 16 to
    // 240, the whole studio range.
    cv::randu(yuy2, cv::Scalar(16, 16), cv::Scalar(236, 241));
    for (int format : {TIL_DIB_BGR, TIL_DIB_RGB}) {
      unsigned char* raw = nullptr;
      ASSERT_EQ(TIL_YUY2_To_DIB(handle.get(), width, height, yuy2.data, format, &raw), 0);
      const Block output{raw};
      const cv::Mat actual = view(output.get(), width, height, 24);
      int worst = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // Four bytes hold two pixels as Y0, Cb, Y1, Cr. Both pixels share pair[1] and pair[3],
          // while their own luma sits at x * 2.
          const uint8_t* pair = yuy2.ptr(y) + (x / 2) * 4;
          // The half pair at the end of an odd row takes the Cr of the pair before.
          const bool whole = (x / 2) * 2 + 1 < width;
          // At width 9 the last pair starts at byte 16 and has only Y and Cb, so pair[-1] is byte
          // 15, the Cr of pixels 6 and 7. Width 1 has no earlier pair and falls back to the
          // neutral 128.
          const double cr = whole ? pair[3] : width >= 2 ? pair[-1] : 128;
          const cv::Vec3d rgb = rgb_of(yuy2.ptr(y)[x * 2], pair[1], cr);
          const cv::Vec3b got = actual.at<cv::Vec3b>(y, x);
          for (int c = 0; c < 3; ++c) {
            // The reference is in red, green, blue order, so for BGR output its red is compared
            // with byte 2.
            const int channel = format == TIL_DIB_RGB ? c : 2 - c;
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(got[channel] - rgb[c]))));
          }
        }
      }
      EXPECT_LE(worst, 2) << width << " x " << height << " format " << format;
      EXPECT_TRUE(padding_is_zero(output.get(), width, height, 24));
    }
  }
}
