// CvvImage: one OpenCV image held for loading, converting, saving and painting a page.
#pragma once

#include <filesystem>

#include <opencv2/core/mat.hpp>

#include <win/types.h>

#include "foundation/picture_files.h"

class QPainter;

// Desired colour of Load, LoadRect and CopyOf: 0 makes grey, a positive value colour, a negative
// value keeps the source's kind.
class CvvImage {
 public:
  CvvImage() = default;
  virtual ~CvvImage();
  CvvImage(const CvvImage&) = delete;
  CvvImage& operator=(const CvvImage&) = delete;

  // bpp 8, 24 or 32; origin 0 top-left, 1 bottom-left; width and height below 10,000.
  virtual bool Create(int width, int height, int bpp, int origin);
  // A BMP, JPEG or PNG page through the program's picture reader; loadedChannels then says what
  // the file held, and loadProblem why a file was not loaded.
  virtual bool Load(const std::filesystem::path& path, int desiredColor = 1);
  // Holds what Load would hold of a file that decoded to this, without a copy.
  bool Take(DecodedImage decoded, int desiredColor = 1);
  virtual bool LoadRect(const std::filesystem::path& path, int desiredColor, RECT rect);
  virtual bool LoadRect(const std::filesystem::path& path, int desiredColor, int x, int y, int width, int height);
  // params: (id, value) pairs of the OpenCV writer ending with 0, or null.
  virtual bool Save(const std::filesystem::path& path, const int* params = nullptr);
  virtual void CopyOf(const cv::Mat& image, int desiredColor = -1);
  virtual void CopyOf(const CvvImage& image, int desiredColor = -1);
  // Holds image's own pixels, not a copy: from then on a change of either must replace its
  // picture, never write into it.
  void Share(const CvvImage& image);
  virtual void Destroy();
  // 0xAARRGGBB: blue the low byte.
  virtual void Fill(DWORD color);
  // Copies pixels unscaled from (fromX, fromY) of the image (8-bit depth only).
  virtual void Show(QPainter& painter, int x, int y, int width, int height, int fromX = 0, int fromY = 0);
  // Paints the image (its region of interest) scaled into the rectangle.
  virtual void DrawToHDC(QPainter& painter, const RECT* rect);

  // The held image; null when empty.
  cv::Mat* GetImage();
  const cv::Mat* GetImage() const;
  int Width() const;
  int Height() const;
  int Bpp() const;
  int Origin() const { return origin_; }

  // Channel count of the file decoded by the last Load: 1, 3 or 4; 0 before.
  int loadedChannels = 0;
  // Why the last Load or LoadRect did not load its file; kNone after one that did.
  FileProblem loadProblem = FileProblem::kNone;

 private:
  // Holds the image in the desired colour: converted, or (takeOver) the image itself when it
  // has that colour already, else a copy; false when it cannot be held.
  bool Hold(const cv::Mat& image, int desiredColor, bool takeOver);

  cv::Mat image_;
  int origin_ = 0;
};
