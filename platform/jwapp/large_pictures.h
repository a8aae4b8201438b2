// Camera-sized pictures in memory kept from one operation for the next.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// A picture of that size and type, its pixels left unset. One of half a megabyte or more
// reuses a block an earlier picture of its depth left: a fresh mapping is cleared by the
// kernel and faulted in page by page on its first write, a large part of a page operation's
// cost, and the heap gives pictures of a few megabytes back to the kernel as they go.
cv::Mat large_picture(cv::Size size, int type);

// Gives the kept blocks no picture uses back to the system.
void release_large_pictures();

}  // namespace jwapp
