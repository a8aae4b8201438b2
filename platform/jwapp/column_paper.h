// A book page flattened from its edges, cleaned by the paper of its columns: the rulings of a
// curled page become its columns, so the curl's shade runs down them.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// The page (BGR) as a flat page would show it: each column shaded by the curl lit as the
// page's open paper is, and the bed the edges left along the top and bottom painted as the
// paper of its column. Print at the ends stays: it lies in marks narrower than a few letters,
// where the bed runs along the edge. Half, when given, is the page halved (halving.h), and is
// kept so: it is made again only where the cleaning changed the page.
void clean_flattened_page(cv::Mat& page, cv::Mat* half = nullptr);

// The pixels of a BGR page under blank (8-bit, nonzero) set to their column's paper, as the
// page's middle rows show it: what the page shows where it was moved in from beyond its ends.
void fill_with_column_paper(cv::Mat& page, const cv::Mat& blank);

}  // namespace jwapp
