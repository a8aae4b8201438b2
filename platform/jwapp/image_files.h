// Reading sources and encoding results: UTF-16 paths, JPEG quality from the parameter block.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace jwapp {

std::string utf8_path(const char16_t* path);

// Smallest picture the algorithms accept on either side.
constexpr int kMinimumImageSide = 32;

// Three-channel BGR; throws Failure(JW_ERR_READ) for a missing, unreadable or tiny file.
// Half, when given, receives the picture halved (halving.h), made while decoding a JPEG.
cv::Mat read_image(const std::string& path, cv::Mat* half = nullptr);

// JPEG quality of the parameter block: 0 (or out of range) means 80.
int jpeg_quality(const IMG_PROCESS_PARAM* param);

// Encodes by format (".jpg", ".png"...), or when it is empty by the path's extension
// (JPEG when it has none the codecs know); throws Failure(JW_ERR_WRITE).
std::vector<uchar> encode_image(const std::string& path, const cv::Mat& image, int quality, const std::string& format);

// Throw Failure(JW_ERR_ARGUMENT) for a NULL or empty path or a NULL parameter block.
void require_paths(std::initializer_list<const char16_t*> paths);
void require_param(const IMG_PROCESS_PARAM* param);

}  // namespace jwapp
