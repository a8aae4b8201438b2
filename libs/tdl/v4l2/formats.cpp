// Pixel formats, sizes and frame times of a V4L2 capture node.
#include "v4l2/formats.h"

#include <linux/videodev2.h>

#include <cerrno>

namespace tdl::v4l2 {
namespace {

// Lists, reads and sets the capture format of an open node. list_modes() steps through the pixel
// formats and calls list_sizes() for each; both raise an index until the driver refuses it, which
// is how V4L2 ends a list. get_mode() joins the current format with the frame interval, while
// set_mode() reads the interval first and writes it back last. Frame times count units of 100 ns,
// with 0 where none is given.
void list_sizes(DeviceIo& io, int fd, uint32_t fourcc, std::vector<VideoMode>& modes) {
  for (uint32_t index = 0;; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = fourcc;
    if (io.ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) return;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      modes.push_back({fourcc, int(size.discrete.width), int(size.discrete.height), 0});
    } else {
      // A range is described in full by its first answer, so no further index is asked for.
      modes.push_back({fourcc, int(size.stepwise.max_width), int(size.stepwise.max_height), 0});
      return;
    }
  }
}

int64_t frame_time_of(const v4l2_fract& per_frame) {
  if (per_frame.denominator == 0) return 0;
  // 1/30 s gives 10,000,000 / 30 = 333,333. The numerator is widened first because the product
  // passes 32 bits from a numerator of 430 on.
  return int64_t(per_frame.numerator) * 10'000'000 / per_frame.denominator;
}

}  // namespace

Status list_modes(DeviceIo& io, int fd, std::vector<VideoMode>& modes) {
  for (uint32_t index = 0;; ++index) {
    v4l2_fmtdesc format{};
    format.index = index;
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A refusal at index 0 means nothing was listed and is an error; later it just ends the list.
    // Modes are appended, so what the caller had in the vector stays.
    if (io.ioctl(fd, VIDIOC_ENUM_FMT, &format) != 0) return index == 0 ? errno : 0;
    list_sizes(io, fd, format.pixelformat, modes);
  }
}

Status get_mode(DeviceIo& io, int fd, VideoMode& mode) {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (io.ioctl(fd, VIDIOC_G_FMT, &format) != 0) return errno;
  mode.fourcc = format.fmt.pix.pixelformat;
  mode.width = int(format.fmt.pix.width);
  mode.height = int(format.fmt.pix.height);
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // A driver that gives no frame interval does not fail the call; the time is then 0.
  mode.frame_time =
      io.ioctl(fd, VIDIOC_G_PARM, &parameters) == 0 ? frame_time_of(parameters.parm.capture.timeperframe) : 0;
  return 0;
}

Status set_mode(DeviceIo& io, int fd, const VideoMode& mode) {
  v4l2_streamparm parameters{};
  parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Without V4L2_CAP_TIMEPERFRAME the driver cannot set the interval, so it is not written back.
  bool has_frame_time =
      io.ioctl(fd, VIDIOC_G_PARM, &parameters) == 0 && (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME);

  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Starting from the current format keeps the fields not set below as the driver gave them.
  if (io.ioctl(fd, VIDIOC_G_FMT, &format) != 0) return errno;
  format.fmt.pix.pixelformat = mode.fourcc;
  format.fmt.pix.width = uint32_t(mode.width);
  format.fmt.pix.height = uint32_t(mode.height);
  format.fmt.pix.field = V4L2_FIELD_ANY;
  if (io.ioctl(fd, VIDIOC_S_FMT, &format) != 0) return errno;
  // The driver picks the nearest size it has; a different answer means the size is not offered.
  if (format.fmt.pix.pixelformat != mode.fourcc || int(format.fmt.pix.width) != mode.width ||
      int(format.fmt.pix.height) != mode.height)
    return EINVAL;
  // The format already stands here, so the result of this request does not change the outcome. The
  // interval comes from the driver; mode.frame_time is not used.
  if (has_frame_time) io.ioctl(fd, VIDIOC_S_PARM, &parameters);
  return 0;
}

}  // namespace tdl::v4l2
