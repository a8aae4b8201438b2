// JPEG through libjpeg-turbo's own interface: the sources and most outputs are JPEG, and
// this is the fastest way in and out of them.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

// BGR picture of a baseline or progressive JPEG; nullopt when the bytes are not a JPEG
// this path handles (not JPEG, CMYK, or carrying an Exif orientation the caller's
// general decoder should apply).
// Half, when given, receives the picture halved as halved() halves it, each pair of rows
// while they are fresh from the decoder.
std::optional<cv::Mat> decode_jpeg(const std::vector<unsigned char>& bytes, cv::Mat* half = nullptr);

// A one-channel picture becomes a grayscale JPEG, a three-channel one 4:2:0 colour.
std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality);

}  // namespace jwapp
