// A book page flattened by its edges whose letters come out wider in one stretch and narrower in
// another: where the edges misjudge how steeply the paper rises, the page's columns are spread
// unevenly. Printed letters have one shape across a page, so their width against their height,
// band by band across the print, says how much each stretch of columns is squeezed or drawn out.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// The page with its columns spread so that its letters have one shape from side to side, the
// page keeping its height and taking the width that gives; nullopt when its letters are even
// already or it holds too little print to tell.
std::optional<cv::Mat> even_letter_widths(const cv::Mat& page);

}  // namespace jwapp
