// IplImages made in code for the tests.
#pragma once

#include <pixfunc/pixfunc.h>

#include <opencv2/core.hpp>

#include <memory>

struct IplRelease {
  void operator()(IplImage* image) const { cvReleaseImage(&image); }
};
using Ipl = std::unique_ptr<IplImage, IplRelease>;

// A new 8-bit IplImage holding a copy of the picture.
inline Ipl ipl_of(const cv::Mat& picture) {
  Ipl image{cvCreateImage(cvSize(picture.cols, picture.rows), IPL_DEPTH_8U, picture.channels())};
  cv::Mat pixels = cv::cvarrToMat(image.get());
  picture.copyTo(pixels);
  return image;
}

inline bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

inline cv::Mat random_picture(int width, int height, int type) {
  cv::Mat picture(height, width, type);
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
  return picture;
}
