// A page divided by its paper light row by row: the one pass over a whole large page that
// every colour mode but grey makes, in vector code where the processor allows.
#pragma once

#include "paper_background.h"

#include <opencv2/core.hpp>

#include <functional>

namespace jwapp {

// Finishes one row: flat holds the row's B, G, R values divided by the paper light (paper
// becomes 255), cols pixels of them; out is the row of the result.
using FinishRow = std::function<void(const uchar* flat, uchar* out, int cols)>;

// The result of type out_type with every row finished from the flattened page; rows run in parallel.
cv::Mat for_each_flat_row(const cv::Mat& page, const PaperLight& light, int out_type, const FinishRow& finish);

// The grey of each of a flattened row's pixels, (29 B + 150 G + 77 R) / 256 rounded down.
void gray_of_flat_row(const uchar* flat, uchar* gray, int cols);

}  // namespace jwapp
