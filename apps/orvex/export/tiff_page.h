// One image file written as one page (directory) of an open TIFF file.
#pragma once

#include <cstdint>

#include <opencv2/core/mat.hpp>
#include <tiffio.h>

// WriteTiffPage results.
constexpr int kTiffPageWritten = 0;
constexpr int kTiffBadCompression = -1;
constexpr int kTiffImageNotLoaded = -2;
constexpr int kTiffSizeExceeded = -3;
constexpr int kTiffWriteFailed = -4;

// An image file made ready to be written as a page: decoded, converted and laid out, the slow
// part of a page, which needs no TIFF file and so may run on any thread.
struct TiffPage {
  int status = kTiffPageWritten;  // kTiffBadCompression or kTiffImageNotLoaded: nothing to write
  cv::Mat rows;                   // what goes into the scanlines, one row per line
  int width = 0;                  // in pixels; a 1-bit row holds eight of them a byte
  int height = 0;                 // in rows; kept when the rows are let go after compression
  int bits_per_sample = 8;
  int samples = 1;
  int photometric = PHOTOMETRIC_PALETTE;
  int compression = COMPRESSION_NONE;
};

// compression is a TIFF tag value: 1 none, 4 CCITT Group 4, 5 LZW, 7 JPEG. Group 4 pages
// are one bit deep and min-is-black; 8-bit pages carry a grey palette and are never JPEG.
TiffPage PrepareTiffPage(const char* image_path, int grey, int compression);

// The tags that describe the prepared page, set on the file's current directory.
void SetTiffPageTags(TIFF* file, const TiffPage& page, float resolution);

// The prepared page as the next page (directory) of the file; its status when it has nothing.
int WriteTiffPage(TIFF* file, const TiffPage& page, float resolution);

// Writes the directory of the page being written, after a failed page too; `result` is what its
// strips gave, and a page whose directory cannot be written counts as failed like a refused strip.
int FinishTiffPage(TIFF* file, int result);

// Both in turn.
int WriteTiffPage(TIFF* file, const char* image_path, int grey, int compression, float resolution);

// The classic TIFF offset limit; a test may lower it for the file it opens.
constexpr uint64_t kTiffSizeLimit = uint64_t{1} << 32;

// Otsu's threshold of an 8-bit one-channel image: the level that best splits its histogram.
int OtsuThreshold(const cv::Mat& grey);

// 1-bit rows (leftmost pixel in bit 7): white unless the pixel is not above the threshold.
void PackBlackWhite(const cv::Mat& grey, uint8_t* rows, int threshold);
