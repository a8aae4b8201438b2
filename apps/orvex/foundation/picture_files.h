// Picture files as the whole program reads them: through the image library's picture reader,
// never a decoder of its own. Only regular files are opened, so a FIFO or a folder never holds
// a reader; a picture wider or higher than kMaxPictureSide is refused from its header, before
// anything is allocated; a JPEG cut short is refused, one with data after its end marker read;
// and each refusal says why, for the messages and summaries that tell the user.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "foundation/file_problems.h"

// The largest side a page may have: what the page view holds (CvvImage).
inline constexpr int kMaxPictureSide = 9999;

struct DecodedImage {
  cv::Mat pixels;    // grey, B G R, or B G R A rows, top-down
  int fileChannels;  // 1, 3 or 4: what the file held
};

// The image library's numbers of the kinds of picture file.
inline constexpr int kBmpFileType = 0;
inline constexpr int kJpegFileType = 2;
inline constexpr int kPngFileType = 13;

struct PictureRead {
  DecodedImage decoded{};  // no pixels when refused
  FileProblem problem = FileProblem::kNone;
  int fileType = -1;  // by content; -1 when none
  int dpi = 0;        // horizontal resolution as stored, 0 when the file gives none
  bool isJpeg() const { return fileType == kJpegFileType; }
};

// How a JPEG is decoded: fast, as FreeImage decodes it (the page view's way), or with the accurate
// transform and smooth upsampling, as OpenCV decodes it (the tools' way).
enum class JpegDecoding {
  fast,
  accurate
};

// A BMP, JPEG or PNG file by its content; reduction 2, 4 or 8 decodes a JPEG at that fraction of
// its size while decoding (other pictures keep theirs).
PictureRead ReadPicture(const std::filesystem::path& path, int reduction = 1,
                        JpegDecoding decoding = JpegDecoding::fast);

struct PictureFacts {
  int width = 0;
  int height = 0;
  int dpi = 0;  // as stored, 0 when the file gives none
  int fileType = -1;
  FileProblem problem = FileProblem::kNone;
  bool isJpeg() const { return fileType == kJpegFileType; }
};

// Size and resolution from the header alone, with the refusals a header shows (a file cut short
// is only found by ReadPicture); a picture past kMaxPictureSide still tells its size, up to the
// library's ceiling.
PictureFacts ReadPictureFacts(const std::filesystem::path& path);

// The picture decoded accurately in B G R (grey and alpha ones converted), in grey, or grey when
// the file is (else B G R); empty when refused.
cv::Mat ReadColourPicture(const std::filesystem::path& path);
cv::Mat ReadGreyPicture(const std::filesystem::path& path);
cv::Mat ReadGreyOrColourPicture(const std::filesystem::path& path);

// A JPEG the program has just encoded, decoded as ReadPicture decodes a file of these bytes;
// nothing for other bytes.
std::optional<DecodedImage> DecodeJpegBytes(const std::vector<unsigned char>& jpeg);
