// The demo camera's pictures: an open book before, during and after a page turn, two letters and a
// sheet with barcodes, on a desk under a lamp.
#pragma once

#include "page_text.h"
#include "scene.h"

#include <opencv2/core.hpp>

#include <array>
#include <string>
#include <vector>

namespace demo {

// The texts of every page the pictures show.
struct DemoTexts {
  std::array<PageText, 4> book;  // four pages in a row: left and right before the turn, then after it
  PageText letter, lamp, codes;
};

// The texts, from the source folder's files.
std::optional<DemoTexts> read_demo_texts(const std::filesystem::path& folder, std::string& error);

// The pages printed at one resolution (BGR), grained as paper is.
struct PrintedPages {
  std::array<cv::Mat, 4> book;
  cv::Mat letter, lamp, codes;
  double px_per_mm = 0;
};

PrintedPages print_pages(const DemoTexts& texts, double px_per_mm);
// The same pages at a lower resolution.
PrintedPages shrink_pages(const PrintedPages& pages, double px_per_mm);

// The file names of the pictures, in the order the camera shows them.
const std::vector<std::string>& shot_names();

// One picture as the camera takes it (BGR); the seed keeps every build's pictures the same.
cv::Mat take_shot(const std::string& name, const Camera& camera, const PrintedPages& pages, uint64_t seed);

// The two ends of the book's gutter (mm, world), where its pages meet the binding.
std::array<cv::Point3d, 2> book_gutter();

// The desk's height (mm) that every camera of the demo sees, and the lens's height above the desk.
constexpr double kViewHeightMm = 350;
constexpr double kLensHeightMm = 420;

}  // namespace demo
