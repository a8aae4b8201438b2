// Camera-sized pictures in memory that is faulted in by huge pages.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// A picture of that size and type. A camera-sized one is a fresh mapping whose first write
// would otherwise fault in thousands of 4 KiB pages, a large part of a page operation's cost.
cv::Mat large_picture(cv::Size size, int type);

}  // namespace jwapp
