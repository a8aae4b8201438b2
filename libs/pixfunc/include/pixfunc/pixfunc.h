// Pixfunc: a few image functions of the main program on OpenCV images.
// Images passed as cv::Mat references are replaced by the result; images
// returned as IplImage pointers are new and released by the caller with
// cvReleaseImage.
#pragma once

#include <opencv2/core/core_c.h>
#include <opencv2/core/mat.hpp>

#include <functional>
#include <string>

#define PIXFUNC_API __attribute__((visibility("default")))

class PIXFUNC_API CPixfunc {
 public:
  CPixfunc& operator=(const CPixfunc& other);
};

// A quarter turn clockwise (mode 0), a half turn (1) or a quarter turn
// counter-clockwise (2) into a new image; NULL for an empty image or another mode.
PIXFUNC_API IplImage* RotateBasic(IplImage* src, int mode);

// n > 0 erodes with an n x n rectangle, n <= 0 dilates with a -n x -n one (3 x 3 for 0).
PIXFUNC_API void EnText(cv::Mat src, cv::Mat& dst, int n);

// Every element becomes the saturated m * (b / 100) + a.
PIXFUNC_API void ContrastAndBright(cv::Mat& m, double a, double b);

// BGR or BGRA to gray, then an inverted mean adaptive threshold: pixels darker
// than their blockSize x blockSize neighbourhood's mean minus C become 255.
PIXFUNC_API void ThresholdBW(cv::Mat& m, int blockSize, int C);

// Every byte replaced by its complement.
PIXFUNC_API void inverse(cv::Mat& m);

// Smoothing of kind type (0 box sum, 1 box mean, 2 Gaussian, 3 median,
// 4 bilateral) with a 3 x 3 aperture into a new image; NULL for an empty image.
PIXFUNC_API IplImage* denoise(IplImage* src, int type);

// Writes img to path (askUser 0) or to the file the host's save dialog gives;
// the format follows the extension. 1 when written or when there was nothing to
// save or no file was chosen, 0 when writing failed.
PIXFUNC_API long SaveImg(IplImage* img, int askUser, char* path);

// The host's save-file dialog: given the filter text, it returns the chosen
// path (UTF-8), or an empty text when the user cancelled.
using SaveImgDialog = std::function<std::string(const std::string& filter)>;

// Installs the dialog SaveImg asks when askUser is non-zero; without one no
// file is chosen.
PIXFUNC_API void SetSaveImgDialog(SaveImgDialog dialog);
