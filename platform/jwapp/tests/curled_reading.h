// How well tesseract reads a curled page after each single-page operation, against the raw
// crop of the same photo.
#pragma once

#include "curled_page.h"

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace jwapp_test {

// What the single-page unfold and cut returned for a photo: their codes, the pages they wrote
// as base files (empty on failure) and the corners the cut reported.
struct SinglePageOutcomes {
  int unfold_code = -1, cut_code = -1;
  cv::Mat unfolded, cut;
  PageCorners corners{};
};

// Both operations on the photo, written as JPEG to stem + ".jpg"; their files go beside it.
SinglePageOutcomes run_single_page_operations(const CurledPage& photo, const std::string& stem);

// A page an operation returned that is a piece of the paper seen: flattening only ever
// enlarges what the photo shows of the paper, and the corners it reports, when it does,
// enclose most of the paper within the frame.
bool is_piece_of_page(cv::Size page, const CurledPage& photo, const PageCorners* corners = nullptr);

// A page larger than the page's span in the photo allows.
bool is_stretched(cv::Size page, const CurledPage& photo);

// One operation's flattened page: its character error (1.0 when the operation returned no
// page) and whether it is a piece of the page or a stretched one.
struct OperationReading {
  int code = -1;
  double error = 1;
  cv::Size size;
  bool piece = false, stretched = false;
};

// The raw crop and each operation's flattened page, read against the printed text.
struct CurledReading {
  double raw = 1;
  OperationReading unfolded, cut;
};

CurledReading read_curled_case(const CurledCase& one, const std::string& scratch_folder);

// Every case read, at_once of them side by side (the OCR is the slow part).
std::vector<CurledReading> read_curled_cases(const std::vector<CurledCase>& cases, const std::string& scratch_folder,
                                             std::size_t at_once);

}  // namespace jwapp_test
