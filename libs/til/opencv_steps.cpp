// The generic back end's conversion and geometry steps on OpenCV.
#include "opencv_steps.h"

#include "failure.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace til {

cv::Mat as_mat(const ImageView& image, int channels) {
  return cv::Mat(image.height, image.width, CV_8UC(channels), const_cast<uint8_t*>(image.data), image.step);
}

cv::Mat as_mat(const Dib& image) { return as_mat(dib_view(image), image.bits / 8); }

namespace {

// OpenCV reallocates an output whose size or type it did not expect; the
// result would then miss our block, so that is a failure of the step.
void require_written_in_place(const cv::Mat& out, const Dib& dib, til_error code) {
  require(out.data == dib.pixels.data(), code);
}

}  // namespace

Dib convert_color(const ImageView& source, int channels, int code, int out_bits) {
  Dib result = Dib::allocate(source.width, source.height, out_bits);
  mapping_exceptions<cv::Exception>(TIL_ERROR_COLOR_CONVERSION, [&] {
    cv::Mat out = as_mat(result);
    cv::cvtColor(as_mat(source, channels), out, code);
    require_written_in_place(out, result, TIL_ERROR_COLOR_CONVERSION);
  });
  return result;
}

Dib resize_bilinear(const ImageView& source, int bits, int width, int height) {
  Dib result = Dib::allocate(width, height, bits);
  mapping_exceptions<cv::Exception>(TIL_ERROR_RESIZE, [&] {
    cv::Mat out = as_mat(result);
    cv::resize(as_mat(source, bits / 8), out, out.size(), 0, 0, cv::INTER_LINEAR);
    require_written_in_place(out, result, TIL_ERROR_RESIZE);
  });
  return result;
}

int otsu_threshold(const ImageView& gray) {
  try {
    cv::Mat ignored;
    return static_cast<int>(cv::threshold(as_mat(gray, 1), ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
  } catch (const cv::Exception&) {
    return 0;
  }
}

}  // namespace til
