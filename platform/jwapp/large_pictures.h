// Camera-sized pictures in memory kept from one operation for the next.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// A picture of that size and type, its pixels left unset. A camera-sized one reuses a block
// an earlier picture left: a fresh mapping is cleared by the kernel and faulted in page by
// page on its first write, a large part of a page operation's cost.
cv::Mat large_picture(cv::Size size, int type);

// Gives the kept blocks no picture uses back to the system.
void release_large_pictures();

}  // namespace jwapp
