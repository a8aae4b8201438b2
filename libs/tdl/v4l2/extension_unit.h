// Requests on the camera's vendor extension units through the uvcvideo driver.
#pragma once

#include "backend.h"
#include "v4l2/descriptors.h"
#include "v4l2/io.h"

#include <map>
#include <mutex>
#include <utility>

namespace tdl::v4l2 {

class ExtensionUnits {
 public:
  explicit ExtensionUnits(VideoFunction function) : function_(std::move(function)) {}

  // The driver insists on the control's own length; the host's buffers are often longer or shorter,
  // so a write is zero-padded or cut to that length and a read fills at most the host's length.
  Status request(DeviceIo& io, int fd, VendorUnit unit, bool write, int selector, uint8_t* data, int length);

 private:
  Status control_length(DeviceIo& io, int fd, int unit_id, int selector, int fallback, int& length);

  VideoFunction function_;
  std::mutex mutex_;
  std::map<std::pair<int, int>, int> lengths_;
};

}  // namespace tdl::v4l2
