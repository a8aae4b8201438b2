// A book page flattened by its edges whose letters come out wider in one stretch and narrower in
// another: where the edges misjudge how steeply the paper rises, the page's columns are spread
// unevenly. Printed letters have one shape across a page, so their width against their height,
// band by band across the print, says how much each stretch of columns is squeezed or drawn out.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// How sure it is beforehand that a page's columns are spread unevenly: likely for a page that rose
// steeply at the binding, open for any other, whose letters must then run clearly uneven over a
// stretch wider than one band before its columns are moved.
enum class Unevenness {
  likely,
  open
};

// The page with its columns spread so that its letters have one shape from side to side, the
// page keeping its height and taking the width that gives; nullopt when its letters are even
// already or it holds too little print to tell.
std::optional<cv::Mat> even_letter_widths(const cv::Mat& page, Unevenness unevenness);

}  // namespace jwapp
