// Runs a per-row step over an image's rows on OpenCV's worker threads.
#pragma once

#include <opencv2/core/utility.hpp>

namespace til {

template <class RowStep>
void for_each_row(int height, const RowStep& step) {
  // Stripes of a few rows keep the hand-off cost small against the work.
  cv::parallel_for_(
      cv::Range(0, height),
      [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) step(y);
      },
      height / 16.0);
}

}  // namespace til
