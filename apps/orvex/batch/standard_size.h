// Standard size: the paper table, page pixel sizes, and one page put on a page of the chosen size,
// fitted and aligned on a background colour.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <opencv2/core/mat.hpp>
#include <win/types.h>

#include "foundation/file_problems.h"

inline constexpr int kPaperSizeCount = 8;

// The paper of paperIndex (0 … 7) in millimetres, portrait (long side as height) for pageStyle 0,
// landscape otherwise; current for any other index.
SIZE PaperSizeMm(int paperIndex, int pageStyle, SIZE current);
// Millimetres at dpi in pixels, truncated.
SIZE PagePixels(SIZE millimetres, int dpi);

// One page of a run. Paths are whole strings; outcome is written by the pool thread before it
// posts the item's message.
struct __ThreadParam {
  enum Outcome {
    kPending,
    kDone,
    kFailed,
    kStopped
  };
  std::u16string source;
  std::u16string target;  // empty: the source is rewritten
  int pageWidth = 0;
  int pageHeight = 0;
  std::uint8_t fitMode = 0;  // 1 own size, reduced to fit; 2 scaled to fit; 3 stretched
  int sourceDpi = 0;
  std::uint8_t alignHor = 1;    // 0 left, 1 centre, 2 right
  std::uint8_t alignVer = 1;    // 0 top, 1 centre, 2 bottom
  DWORD background = 0xFFFFFF;  // 0x00BBGGRR
  int targetDpi = 0;            // 0 keeps the source's
  int pageIndex = -1;
  Outcome outcome = kPending;
  FileProblem problem = FileProblem::kNotStarted;  // why a failed item failed
};

// The page of item's size in the background colour with image placed as item says.
cv::Mat StandardPage(const cv::Mat& image, const __ThreadParam& item);

// The pool's step: the page written through a temporary name with its resolution, and the page
// record given the page's size; a page rewritten in place has its colour sources rewritten with it.
// Pages that are no whole JPEG or cannot be written stay as they were.
void BatchStandardCallBack(__ThreadParam* item, const std::atomic<bool>& stop);
