// Image files decoded for the foundation's helpers (in place of the system imaging layer).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

struct DecodedImage {
  cv::Mat pixels;    // grey, B G R, or B G R A rows, top-down
  int fileChannels;  // 1, 3 or 4: what the file held
};

struct ImageFacts {
  int width;
  int height;
  int dpi;  // 0 when the file gives none
};

// Any format FreeImage reads. Palettes are applied (a grey palette stays grey), 1-bit and
// 16-bit pictures become grey or colour. Nothing when it cannot be decoded.
std::optional<DecodedImage> DecodeImageFile(const std::filesystem::path& path);
// A grey or colour JPEG held in memory, decoded as DecodeImageFile decodes a file of these bytes.
// Nothing for other data, CMYK JPEGs, and any the decoder warns about, which only FreeImage's
// way through a file decodes as far as it can.
std::optional<DecodedImage> DecodeJpegBytes(const std::vector<unsigned char>& jpeg);
// Size and resolution from the file's header alone; nothing when it cannot be read.
std::optional<ImageFacts> ReadImageFacts(const std::filesystem::path& path);
