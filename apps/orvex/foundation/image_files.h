// Image file helpers: JFIF resolution, JPEG checks and re-saving, thumbnails, file information,
// and the conversions of in-memory images the page code shares.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include <QImage>

#include <win/types.h>

#include "foundation/file_problems.h"

// Dots per inch reported for a file that stores none.
inline constexpr int kDefaultImageDpi = 96;

// Thumbnail sizes: the picture asked of GetShellThumbnail, the box a resized thumbnail fits in,
// and the size reported when no thumbnail could be made.
inline constexpr int kShellThumbnailSize = 110;
inline constexpr int kThumbnailMaxWidth = 75;
inline constexpr int kThumbnailMaxHeight = 105;
inline constexpr int kFailedThumbnailSize = 50;

struct IMAGE_FILE_INFO {
  int width = 0;
  int height = 0;
  int dpi = kDefaultImageDpi;
  std::u16string created;   // local time, "%4d-%02d-%02d %02d:%02d:%02d"
  std::u16string modified;  // same form
  std::u16string sizeText;  // "%.2f GB", "%.2f MB" or "%d KB"
};

// The resolution of a JPEG whose first segment is the JFIF header. Any other file, or a JFIF
// header whose unit is not dots per inch, has none: false.
bool GetTavoJpegDpi(const std::filesystem::path& path, int* dpi);
// Writes the resolution into the JFIF header in place (unit 1, both densities); false and the
// file untouched when it has no JFIF header.
bool SetTavoJpegDpi(const std::filesystem::path& path, int dpi);
// The resolution, 96 when the file stores none; false only for a null pointer or an error.
bool GetMyExifInfo(const std::filesystem::path& path, int* dpi);
// False for a resolution below 1; else SetTavoJpegDpi.
bool SetMyExifInfo(const std::filesystem::path& path, int dpi);
// As SetMyExifInfo, on a JPEG in memory before it is written.
bool StampJpegDpi(std::vector<unsigned char>& jpeg, int dpi);

// True when the file's JPEG header decodes, through the program's picture reader.
bool IsJPGFile(const std::filesystem::path& path);
// Why the file cannot be a JPEG page by its header (missing, no regular file, empty, a PNG named
// ".jpg", another kind of file, wider or higher than kMaxPictureSide); kNone when it can.
FileProblem JpegHeaderProblem(const std::filesystem::path& path);
// Why the file cannot be read whole as a JPEG page: the refusals of the picture reader, a file cut
// short among them (a decoder shows it with a grey tail, which a rewrite would make permanent);
// data after the end marker is no fault. kNone for a whole JPEG.
FileProblem JpegFileProblem(const std::filesystem::path& path);
bool is_jpeg(const unsigned char* buffer, std::size_t length);

// Re-saves a JPEG with FreeImage's quality band for quality (below 90).
bool FreeImage_SaveJPEGWithQuality(const std::filesystem::path& source, const std::filesystem::path& target,
                                   int quality);
// Writes the source as 3-channel colour in the target's format (by extension); a compression
// level above 0 goes to the PNG writer. 0 when written, non-zero on failure.
int ConvertImageToPng(const std::filesystem::path& source, const std::filesystem::path& target, int compression);

// Writes a small picture of the source to target; its size, 50 x 50 on failure.
SIZE CreateThumbnailFile(const std::filesystem::path& source, const std::filesystem::path& target);
// Makes the file's thumbnail (110 x 110 box unless a size is asked) into *bitmap.
// S_OK, or a negative code on failure.
HRESULT GetShellThumbnail(const std::filesystem::path& path, QImage* bitmap, const SIZE* requested = nullptr);
// Saves *bitmap as JPEG (whatever the name) and releases it; its size, 0 x 0 on failure with
// the bitmap left to the caller.
SIZE SaveBitmapToFile(QImage* bitmap, const std::filesystem::path& target);

// Mode 1: pixel size and resolution only, result 1. Other modes add times and size text;
// 1 for a ".jpg"/".jpeg" that loaded, else 0.
int GetImageInfo(IMAGE_FILE_INFO* info, const std::filesystem::path& path, int mode);

// A picture of an 8-bit image (grey through a grey table); a null image for any other depth.
QImage IplImageToBitmap(const cv::Mat& image);
// Flips in place (0 about the horizontal axis, positive the vertical, negative both); the image,
// or nullptr when it cannot be flipped.
cv::Mat* FlipIplImage(cv::Mat* image, int flipCode);
