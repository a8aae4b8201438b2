// Camera pictures that hold no page at all: what the library must answer "not found" for.
#pragma once

#include <opencv2/core.hpp>

#include <random>

namespace jwapp_test {

// Every pixel random.
cv::Mat noise_picture(cv::Size frame, std::mt19937& random);

// The bed alone under light falling off from one corner, with sensor noise.
cv::Mat blank_bed_picture(cv::Size frame, std::mt19937& random);

// A wooden desk with a mug, a phone, a pen and a hand on it, and no paper.
cv::Mat paperless_desk(cv::Size frame, std::mt19937& random);

}  // namespace jwapp_test
