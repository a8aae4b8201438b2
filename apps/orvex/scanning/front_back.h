// Front and back synthesis: both sides of a sheet drawn into the halves of one blank page.
#pragma once

#include <opencv2/core/mat.hpp>

// Paper 0 is A4, 1 A3; orientation 0 stacks the halves, 1 puts them side by side.
cv::Size SynthesisPageSize(int paperType, int orientation, int dpi);

// The first (front) and second (back) half of a page of the given size.
cv::Rect SynthesisHalf(cv::Size page, int orientation, bool second);

// Draws image centred into the cell of canvas, shrunk (never enlarged) to fit.
void FitImageIntoCell(const cv::Mat& image, cv::Mat& canvas, int x, int y, int width, int height);

// With a front, destination becomes a blank page of the paper at dpi with the front in its
// first half (and the back, when given, in its second); without a front, the back is drawn
// into the second half of the destination as it is. A side that cannot be read stays blank.
// The file is replaced whole through a temporary name. 0 when written, -1 when the page
// could not be made or written (the destination is then untouched).
int ComposeFrontBack(const char16_t* front, const char16_t* back, const char16_t* destination, int orientation,
                     int paperType, int dpi);
