// Camera pictures for the page benchmarks, drawn once per kind and size and kept as JPEG files
// in a scratch folder removed when the run ends.
#pragma once

#include <opencv2/core.hpp>

#include <filesystem>
#include <string>

namespace jwapp_bench {

// The two camera sizes the page operations are measured on.
const cv::Size kCameraSizes[] = {{3264, 2448}, {4608, 3456}};

enum class Picture {
  page,         // a flat page on a dark bed, tilted, in perspective and uneven light
  curled_page,  // a curled page held at an angle, one side off the frame
  spread,       // an open book
  noise,        // every pixel random
  blank_bed,    // the bed alone under uneven light
  desk,         // a desk without paper: wood, a mug, a phone, a pen and a hand
};

std::string name_of(Picture picture);

// The picture of that kind at camera size index size (into kCameraSizes), written on first use.
const std::filesystem::path& picture_file(Picture picture, int size);

// A file in the scratch folder.
std::filesystem::path scratch_file(const std::string& name);

std::u16string wide(const std::filesystem::path& path);

}  // namespace jwapp_bench
