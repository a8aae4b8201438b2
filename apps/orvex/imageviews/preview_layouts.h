// The page and print layouts the preview control builds from its image.
#pragma once

#include <win/types.h>

#include <opencv2/core.hpp>

// The page of page size (image pixels) at scale, in the background colour (0x00BBGGRR), with
// the picture placed by fit mode (0 blank page, 1 reduced only when larger, 2 fitted, 3 the
// source stretched over the page) and alignment (0 left or top, 1 centre, 2 right or bottom).
// Empty when the page is less than a pixel at this scale.
cv::Mat BuildPageLayout(const cv::Mat& source, const cv::Mat& scaled, float scale, SIZE page, DWORD background,
                        int fitMode, int alignHor, int alignVer);

// The white page of page size fitted into space, with the picture by fit mode (0 the source at
// actual size, only its top-left part when larger; 1 fitted, also enlarged; 2 stretched) and
// alignment. Empty when there is no scaled picture or no page.
cv::Mat BuildPrintLayout(const cv::Mat& source, const cv::Mat& scaled, SIZE page, SIZE space, int fitMode, int alignHor,
                         int alignVer);
