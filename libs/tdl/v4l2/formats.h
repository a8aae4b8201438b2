// Pixel formats, sizes and frame times of a V4L2 capture node.
#pragma once

#include "backend.h"
#include "v4l2/io.h"

#include <vector>

namespace tdl::v4l2 {

// Every format with each of its frame sizes (a stepwise range contributes its largest size).
Status list_modes(DeviceIo& io, int fd, std::vector<VideoMode>& modes);
Status get_mode(DeviceIo& io, int fd, VideoMode& mode);
// Sets format and size; the frame time the camera had is asked for again, since a format change resets it.
Status set_mode(DeviceIo& io, int fd, const VideoMode& mode);

}  // namespace tdl::v4l2
