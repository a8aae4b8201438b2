// Pictures encoded as the programs' own picture files: JPEG, PNG, BMP or TIFF chosen by a file
// name's extension, each with the settings those files have always been written with (JPEG: the
// accurate transform, 4:2:0 colour, a JFIF header without a resolution; PNG: the Sub filter at
// level 1 and run-length strategy unless a level is asked; BMP: a plain header, grey through a
// grey palette; TIFF: LZW with horizontal differencing, strips of about 8 KiB), so that a file
// written now is byte for byte the one written before. Static, so the programs and the page
// libraries each carry it without a library of their own.
#pragma once

#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <vector>

namespace til {

enum class PictureKind {
  jpeg,
  png,
  bmp,
  tiff
};

// ".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".dib", ".tif" and ".tiff", in any case; nothing for
// another extension.
std::optional<PictureKind> picture_kind(const std::filesystem::path& name);

struct PictureSettings {
  int jpeg_quality = 95;  // held to 1..100
  int png_level = -1;     // zlib level 0..9 with the default strategy; -1 the fast default above
  int png_strategy = -1;  // zlib strategy 0..4; -1 as the level gives
};

// Settings from (id, value) pairs with OpenCV's writer ids (IMWRITE_JPEG_QUALITY,
// IMWRITE_PNG_COMPRESSION, IMWRITE_PNG_STRATEGY), later pairs winning; other ids are ignored.
PictureSettings picture_settings(const std::vector<int>& pairs);

// An 8-bit grey, B G R or B G R A picture (a JPEG drops the alpha); empty for another picture or
// when the encoder fails.
std::vector<unsigned char> encode_picture(PictureKind kind, const cv::Mat& picture,
                                          const PictureSettings& settings = {});

}  // namespace til
