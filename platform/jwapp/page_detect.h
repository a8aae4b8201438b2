// Finding flat pages on the bed.
#pragma once

#include "quad.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

// The single page of a BGR picture, corners refined on the full-resolution picture.
// Reduced, when given, is a working copy of the picture for a larger side to start from.
std::optional<Quad> find_page(const cv::Mat& picture, const cv::Mat& reduced = {});

// Every document on the bed (at most JW_MAX_PAGES), largest first; corners are refined
// only at the working resolution, which is enough for live outlines.
std::vector<Quad> find_pages(const cv::Mat& picture, std::size_t limit);

}  // namespace jwapp
