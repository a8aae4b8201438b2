// RotateBasic: an IplImage turned a quarter either way or a half, into a new image.
#include <pixfunc/pixfunc.h>

#include <opencv2/core.hpp>

#include <memory>

namespace {

// Turns pixels into a freshly allocated IplImage that the caller then owns. The new image stays in
// a smart pointer until the end, so an OpenCV exception frees it.
bool has_pixels(const IplImage* image) {
  return image != nullptr && image->imageData != nullptr && image->width >= 1 && image->height >= 1;
}

struct ImageRelease {
  void operator()(IplImage* image) const { cvReleaseImage(&image); }
};

}  // namespace

PIXFUNC_API IplImage* RotateBasic(IplImage* src, int mode) {
  if (!has_pixels(src) || mode < 0 || mode > 2) return nullptr;
  const bool quarter = mode != 1;
  // A quarter turn swaps the sides: 7 x 3 becomes 3 x 7.
  const CvSize size = quarter ? cvSize(src->height, src->width) : cvSize(src->width, src->height);
  std::unique_ptr<IplImage, ImageRelease> turned{cvCreateImage(size, src->depth, src->nChannels)};
  cv::Mat out = cv::cvarrToMat(turned.get());
  const int rotation = mode == 0   ? cv::ROTATE_90_CLOCKWISE
                       : mode == 1 ? cv::ROTATE_180
                                   : cv::ROTATE_90_COUNTERCLOCKWISE;
  cv::rotate(cv::cvarrToMat(src), out, rotation);
  // cv::rotate reallocates a destination of the wrong size or type; the pixels would then miss the
  // image being returned.
  CV_Assert(out.data == reinterpret_cast<uchar*>(turned->imageData));
  return turned.release();
}
