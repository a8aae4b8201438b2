// Labelling the 8-connected parts of a mask as cv::connectedComponents does, from its runs.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// The labels cv::connectedComponents(mask, labels, 8, CV_32S) gives, every one the same, and
// their count with the background's; labels comes from the kept pictures. With stats and
// centroids, each part's box, area and centre as cv::connectedComponentsWithStats gives them,
// the background's row left zero.
int label_parts(const cv::Mat& mask, cv::Mat& labels);
int label_parts(const cv::Mat& mask, cv::Mat& labels, cv::Mat& stats, cv::Mat& centroids);
// The stats and centroids alone, where the labels are not needed.
int measure_parts(const cv::Mat& mask, cv::Mat& stats, cv::Mat& centroids);

}  // namespace jwapp
