// How well tesseract reads a curled page after each single-page operation, against the raw
// crop of the same photo.
#pragma once

#include "curled_page.h"

#include <opencv2/core.hpp>

#include <string>

namespace jwapp_test {

// Character errors of one case: the raw crop and each operation's flattened page (1.0 when
// the operation failed), read against the printed text.
struct CurledReading {
  double raw = 1, unfolded = 1, cut = 1;
  int unfold_code = -1, cut_code = -1;
  cv::Size unfolded_size, cut_size;
};

CurledReading read_curled_case(const CurledCase& one, const std::string& scratch_folder);

}  // namespace jwapp_test
