// Image files decoded for the foundation's helpers (in place of the system imaging layer).
#pragma once

#include <filesystem>
#include <optional>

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
// Size and resolution from the file's header alone; nothing when it cannot be read.
std::optional<ImageFacts> ReadImageFacts(const std::filesystem::path& path);
