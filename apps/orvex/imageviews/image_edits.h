// The picture edits of the main view, on plain matrices: crop, any-angle turn, property
// adjustment and the whitening of a lifted selection.
#pragma once

#include <opencv2/core.hpp>

// The region of the picture, alone or on a white canvas of the picture's size; empty when the
// region (clipped to the picture) is less than one pixel wide or high.
cv::Mat CropImage(const cv::Mat& picture, cv::Rect region, bool whiteCanvas);

// The picture turned by degrees (positive clockwise on screen) on a white background,
// in an output just large enough: 0 degrees gives one pixel more in each direction. Angles
// fold into 0..90 the way the rotate slider wants: 120 turns by 60.
cv::Mat RotateImageAnyAngle(const cv::Mat& base, int degrees);

// Contrast (100 neutral), sharpness (0 neutral) and stroke weight (0 neutral; above 0 dark
// strokes grow) applied to the base in the order given: 1 contrast, sharpness, weight;
// 2 sharpness, contrast, weight; 3 weight, contrast, sharpness; other orders change nothing.
// Always 3 channels.
cv::Mat AdjustImageProperties(const cv::Mat& base, int weight, int contrast, int sharpness, int order);

// Paints the whole region white (where a selection was lifted from).
void WhitenRegion(cv::Mat& picture, cv::Rect region);
