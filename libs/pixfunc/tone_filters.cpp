// Tone filters on OpenCV images: contrast and brightness, text thickening, threshold, inversion, denoising.
#include <pixfunc/pixfunc.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <memory>

PIXFUNC_API void EnText(cv::Mat src, cv::Mat& dst, int n) {
  const cv::Point centre(-1, -1);
  if (n > 0) {
    cv::erode(src, dst, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(n, n)), centre, 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
    return;
  }
  // An empty kernel makes OpenCV dilate with its 3 x 3 rectangle.
  const cv::Mat kernel = n == 0 ? cv::Mat() : cv::getStructuringElement(cv::MORPH_RECT, cv::Size(-n, -n));
  cv::dilate(src, dst, kernel, centre, 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
}

PIXFUNC_API void ContrastAndBright(cv::Mat& m, double a, double b) { m.convertTo(m, -1, b * 0.01, a); }

PIXFUNC_API void ThresholdBW(cv::Mat& m, int blockSize, int C) {
  cv::cvtColor(m, m, m.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(m, m, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, blockSize, C);
}

PIXFUNC_API void inverse(cv::Mat& m) { cv::bitwise_not(m, m); }

PIXFUNC_API IplImage* denoise(IplImage* src, int type) {
  if (src == nullptr || src->imageData == nullptr || type < CV_BLUR_NO_SCALE || type > CV_BILATERAL) return nullptr;
  IplImage* smoothed = cvCreateImage(cvSize(src->width, src->height), src->depth, src->nChannels);
  try {
    // A 3 x 3 aperture for every channel count: Gaussian smoothing needs odd sizes.
    cvSmooth(src, smoothed, type, 3, 3, 0, 0);
  } catch (...) {
    cvReleaseImage(&smoothed);
    throw;
  }
  return smoothed;
}
