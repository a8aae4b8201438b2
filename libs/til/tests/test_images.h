// Images made in code for the tests, and ownership of the blocks LibTIL hands out.
#pragma once

#include <til/til.h>
#include <tul/tul.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <test_support/pictures.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace til_test {

inline size_t stride(int width, int bits) { return test_support::dib_stride(width, bits); }

using test_support::random_dib;

// OpenCV's view of a raw image of the convention (8, 24 or 32 bits).
inline cv::Mat view(const uint8_t* data, int width, int height, int bits) {
  return cv::Mat(height, width, CV_8UC(bits / 8), const_cast<uint8_t*>(data), stride(width, bits));
}

inline cv::Mat view(const std::vector<uint8_t>& image, int width, int height, int bits) {
  return view(image.data(), width, height, bits);
}

using Block = tul::Block<unsigned char>;

struct HandleDeleter {
  void operator()(TIL_CONTEXT* handle) const {
    TIL_Cleanup(handle);
    TIL_Delete(handle);
  }
};
using Handle = std::unique_ptr<TIL_CONTEXT, HandleDeleter>;

inline Handle started_handle() {
  Handle handle{TIL_Create()};
  TIL_Startup(handle.get());
  return handle;
}

// True when every padding byte after width * bits of each row is zero.
inline bool padding_is_zero(const uint8_t* image, int width, int height, int bits) {
  const size_t used = (static_cast<size_t>(width) * bits + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (size_t x = used; x < stride(width, bits); ++x)
      if (image[y * stride(width, bits) + x] != 0) return false;
  return true;
}

// Packs gray into BW the independent way: a pixel above OpenCV's Otsu threshold is white.
inline std::vector<uint8_t> packed_by_otsu(const cv::Mat& gray) {
  cv::Mat ignored;
  const int threshold = static_cast<int>(cv::threshold(gray, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
  std::vector<uint8_t> bw(stride(gray.cols, 1) * static_cast<size_t>(gray.rows), 0);
  for (int y = 0; y < gray.rows; ++y)
    for (int x = 0; x < gray.cols; ++x)
      if (gray.at<uint8_t>(y, x) > threshold)
        bw[y * stride(gray.cols, 1) + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return bw;
}

// Gray pixels of a BW image, one byte each, 255 for a set bit.
inline cv::Mat expanded(const std::vector<uint8_t>& bw, int width, int height) {
  cv::Mat gray(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      gray.at<uint8_t>(y, x) = (bw[y * stride(width, 1) + x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
  return gray;
}

inline std::vector<uint8_t> bytes(const unsigned char* data, size_t size) {
  return std::vector<uint8_t>(data, data + size);
}

inline int largest_difference(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  double largest = 0;
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  return static_cast<int>(largest);
}

}  // namespace til_test
