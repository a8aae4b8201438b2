// OpenCV's integer L*a*b* steps for 8-bit sRGB, its tables made alike, eight pixels at a time in AVX2 where it runs.
#include "lab_colour.h"

#include <opencv2/core/softfloat.hpp>
#include <opencv2/core/utility.hpp>

#include <immintrin.h>

#include <array>

namespace jwapp {
namespace {

// Fixed-point scales of the steps: linear light in 1/8 of a byte level, the XYZ products in
// 1/4096, the cube-root curve in 1/32768.
constexpr int kXyzShift = 12, kCurveShift = 15;
constexpr int kLightScale = (116 * 255 + 50) / 100;
constexpr int kLightOffset = -((16 * 255 * (1 << kCurveShift) + 50) / 100) + (1 << (kCurveShift - 1));
constexpr int kColourOffset = 128 * (1 << kCurveShift) + (1 << (kCurveShift - 1));
constexpr int kCurveEntries = 256 * 3 / 2 * 8;

// The tables OpenCV fills for the conversion, made with the same soft-float steps, so that
// every value rounds as there; int entries, as the vector gathers read them.
struct LabTables {
  std::array<int, 256> light;            // sRGB byte to linear light
  std::array<int, kCurveEntries> curve;  // linear X, Y or Z to the L*a*b* curve
  std::array<int, 9> products;           // X, Y, Z from blue, green, red over the D65 white

  LabTables() {
    const cv::softdouble threshold = cv::softdouble(809) / cv::softdouble(20000),
                         low_scale = cv::softdouble(323) / cv::softdouble(25),
                         power = cv::softdouble(12) / cv::softdouble(5),
                         shift = cv::softdouble(11) / cv::softdouble(200);
    for (int i = 0; i < 256; ++i) {
      const cv::softdouble x = cv::softfloat(i) / cv::softfloat(255);
      const cv::softfloat linear =
          x <= threshold ? x / low_scale : cv::pow((x + shift) / (cv::softdouble::one() + shift), power);
      light[std::size_t(i)] = cvRound(cv::softfloat(255 * 8) * linear);
    }
    const cv::softfloat bend = cv::softfloat(216) / cv::softfloat(24389),
                        slope = cv::softfloat(841) / cv::softfloat(108),
                        offset = cv::softfloat(16) / cv::softfloat(116), step(1.f / float(255 * 8));
    for (int i = 0; i < kCurveEntries; ++i) {
      const cv::softfloat x = step * cv::softfloat(i);
      curve[std::size_t(i)] =
          cvRound(cv::softfloat(1 << kCurveShift) * (x < bend ? cv::mulAdd(x, slope, offset) : cv::cbrt(x)));
    }
    // sRGB's red, green and blue in XYZ, rows X, Y, Z, and the D65 white.
    const cv::softdouble to_xyz[9] = {
        cv::softdouble::fromRaw(0x3fda65a14488c60d), cv::softdouble::fromRaw(0x3fd6e297396d0918),
        cv::softdouble::fromRaw(0x3fc71819d2391d58), cv::softdouble::fromRaw(0x3fcb38cda6e75ff6),
        cv::softdouble::fromRaw(0x3fe6e297396d0918), cv::softdouble::fromRaw(0x3fb279aae6c8f755),
        cv::softdouble::fromRaw(0x3f93cc4ac6cdaf4b), cv::softdouble::fromRaw(0x3fbe836eb4e98138),
        cv::softdouble::fromRaw(0x3fee68427418d691)};
    const cv::softdouble white[3] = {cv::softdouble::fromRaw(0x3fee6a22b3892ee8), cv::softdouble::one(),
                                     cv::softdouble::fromRaw(0x3ff16b8950763a19)};
    const cv::softdouble scale(1 << kXyzShift);
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c)
        products[std::size_t(3 * row + 2 - c)] = cvRound(scale * to_xyz[3 * row + c] / white[row]);
  }
};

const LabTables& tables() {
  static const LabTables made;
  return made;
}

void lab_each(const uchar* bgr, uchar* lab, int from, int cols, const LabTables& t) {
  const int* p = t.products.data();
  for (int x = from; x < cols; ++x) {
    const uchar* in = bgr + 3 * x;
    const int b = t.light[in[0]], g = t.light[in[1]], r = t.light[in[2]];
    auto curve = [&](int row) {
      return t.curve[std::size_t((b * p[3 * row] + g * p[3 * row + 1] + r * p[3 * row + 2] + (1 << (kXyzShift - 1))) >>
                                 kXyzShift)];
    };
    const int fx = curve(0), fy = curve(1), fz = curve(2);
    uchar* out = lab + 3 * x;
    out[0] = cv::saturate_cast<uchar>((kLightScale * fy + kLightOffset) >> kCurveShift);
    out[1] = cv::saturate_cast<uchar>((500 * (fx - fy) + kColourOffset) >> kCurveShift);
    out[2] = cv::saturate_cast<uchar>((200 * (fy - fz) + kColourOffset) >> kCurveShift);
  }
}

// The curve of one of X, Y, Z from the linear blue and green, and red and one, paired in 16-bit halves.
__attribute__((target("avx2"), always_inline)) inline __m256i curve_of(__m256i blue_green, __m256i red_one,
                                                                       __m256i products, __m256i red_products,
                                                                       const LabTables& t) {
  const __m256i sum =
      _mm256_add_epi32(_mm256_madd_epi16(blue_green, products), _mm256_madd_epi16(red_one, red_products));
  return _mm256_i32gather_epi32(t.curve.data(), _mm256_srli_epi32(sum, kXyzShift), 4);
}

// Eight pixels at a time from 32 bytes of the row (24 used); returns the pixels done.
__attribute__((target("avx2"))) int lab_by_eights(const uchar* bgr, uchar* lab, int cols, const LabTables& t) {
  // Pixels 0-3 in the low 128-bit half and 4-7 in the high one, each channel's bytes to 32-bit lanes.
  const __m256i halves = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  const __m256i blue =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1));
  const __m256i green =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1));
  const __m256i red =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1));
  // L, a and b bytes of four pixels, packed in that order in each half, interleaved.
  const __m256i interleave =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1));
  const int* p = t.products.data();
  // Each row's products as two 16-bit multiply-adds: blue and green, then red and the rounding.
  __m256i blue_green[3], red_rounding[3];
  for (int row = 0; row < 3; ++row) {
    blue_green[row] = _mm256_set1_epi32(p[3 * row] | p[3 * row + 1] << 16);
    red_rounding[row] = _mm256_set1_epi32(p[3 * row + 2] | (1 << (kXyzShift - 1)) << 16);
  }
  const __m256i light_scale = _mm256_set1_epi32(kLightScale), light_offset = _mm256_set1_epi32(kLightOffset);
  const __m256i colour_offset = _mm256_set1_epi32(kColourOffset);
  const __m256i a_scale = _mm256_set1_epi32(500), b_scale = _mm256_set1_epi32(200), one = _mm256_set1_epi32(1 << 16);
  int x = 0;
  for (; 3 * x + 32 <= 3 * cols; x += 8) {
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgr + 3 * x)), halves);
    const __m256i b = _mm256_i32gather_epi32(t.light.data(), _mm256_shuffle_epi8(bytes, blue), 4);
    const __m256i g = _mm256_i32gather_epi32(t.light.data(), _mm256_shuffle_epi8(bytes, green), 4);
    const __m256i r = _mm256_i32gather_epi32(t.light.data(), _mm256_shuffle_epi8(bytes, red), 4);
    const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi32(g, 16)), r1 = _mm256_or_si256(r, one);
    const __m256i fx = curve_of(bg, r1, blue_green[0], red_rounding[0], t);
    const __m256i fy = curve_of(bg, r1, blue_green[1], red_rounding[1], t);
    const __m256i fz = curve_of(bg, r1, blue_green[2], red_rounding[2], t);
    const __m256i l =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fy, light_scale), light_offset), kCurveShift);
    const __m256i a = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(fx, fy), a_scale), colour_offset), kCurveShift);
    const __m256i bb = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(fy, fz), b_scale), colour_offset), kCurveShift);
    // Saturated to bytes as saturate_cast does: 32 to 16 bits signed, then to 8 unsigned.
    const __m256i packed =
        _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_packs_epi32(l, a), _mm256_packs_epi32(bb, bb)), interleave);
    // Twelve bytes from each half; the four zeros after them are written over next.
    uchar* out = lab + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(packed, 1));
  }
  return x;
}

}  // namespace

cv::Mat lab_of(const cv::Mat& bgr) {
  static const bool by_vectors = __builtin_cpu_supports("avx2");
  const LabTables& t = tables();
  cv::Mat lab(bgr.size(), CV_8UC3);
  cv::parallel_for_(cv::Range(0, bgr.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uchar* in = bgr.ptr<uchar>(y);
      uchar* out = lab.ptr<uchar>(y);
      lab_each(in, out, by_vectors ? lab_by_eights(in, out, bgr.cols, t) : 0, bgr.cols, t);
    }
  });
  return lab;
}

}  // namespace jwapp
