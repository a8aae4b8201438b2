// Picture files as the whole program writes them: encoded by the file name's extension through
// the one picture encoder, with the settings those files have always had (JPEG quality 95 unless
// asked otherwise, and so on).
#pragma once

#include <filesystem>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "picture_encoding.h"

// The picture in the kind the name's extension gives; empty for a name of no kind the program
// writes (JPEG, PNG, BMP, TIFF) or a picture that cannot be encoded.
std::vector<unsigned char> EncodePicture(const std::filesystem::path& name, const cv::Mat& picture,
                                         const til::PictureSettings& settings = {});

// EncodePicture's bytes as the whole content of file (a temporary that keeps its target's
// extension, or the target itself); false when nothing was encoded or written.
bool WritePicture(const std::filesystem::path& file, const cv::Mat& picture, const til::PictureSettings& settings = {});
