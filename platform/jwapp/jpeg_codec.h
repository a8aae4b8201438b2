// JPEG through libjpeg-turbo's own interface: the sources and most outputs are JPEG, and
// this is the fastest way in and out of them.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

// BGR picture of a baseline or progressive JPEG, turned upright as its Exif orientation
// says; nullopt when the bytes are not a JPEG this path decodes. Throws Failure(JW_ERR_READ)
// for one whose data ends before its picture does: the decoder's own warning tells it, so
// data a camera appends after the end marker is no reason to refuse a file.
// Half, when given, receives the picture halved as halved() halves it, each pair of rows
// while they are fresh from the decoder.
std::optional<cv::Mat> decode_jpeg(const std::vector<unsigned char>& bytes, cv::Mat* half = nullptr);

// A one-channel picture becomes a grayscale JPEG, a three-channel one 4:2:0 colour. A picture of
// a thousand rows or more is encoded in stripes side by side, one restart interval each.
std::vector<unsigned char> encode_jpeg(const cv::Mat& picture, int quality);

}  // namespace jwapp
