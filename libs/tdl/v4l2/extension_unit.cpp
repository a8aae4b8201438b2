// Requests on the camera's vendor extension units through the uvcvideo driver.
#include "v4l2/extension_unit.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tdl::v4l2 {
namespace {

// Exchanges data with vendor extension units through the driver's UVCIOC_CTRL_QUERY.
// ExtensionUnits::request() finds the unit id by GUID, gets the control's length from
// control_length(), which caches it per unit and selector, and moves the data through a buffer of
// that length. The mutex guards the cache; the transfer itself runs outside it.
Status query(DeviceIo& io, int fd, int unit_id, int selector, uint8_t code, uint8_t* data, int size) {
  uvc_xu_control_query request{};
  request.unit = uint8_t(unit_id);
  request.selector = uint8_t(selector);
  request.query = code;
  request.size = uint16_t(size);
  request.data = data;
  return io.ioctl(fd, UVCIOC_CTRL_QUERY, &request) == 0 ? 0 : errno;
}

}  // namespace

Status ExtensionUnits::control_length(DeviceIo& io, int fd, int unit_id, int selector, int fallback, int& length) {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(unit_id, selector);
  if (auto known = lengths_.find(key); known != lengths_.end()) {
    length = known->second;
    return 0;
  }
  uint8_t answer[2] = {};
  Status status = query(io, fd, unit_id, selector, UVC_GET_LEN, answer, 2);
  // With the camera gone, nothing is cached, so the fallback is not stored as if it were an
  // answer.
  if (status == ENODEV) return status;
  // A camera that does not answer the length request gets the host's length as it is.
  length = status == 0 ? answer[0] | answer[1] << 8 : fallback;
  // The answer is little-endian: bytes 0x00 and 0x02 give 512. A reported 0 leaves nothing to
  // transfer, so the host's length is used.
  if (length <= 0) length = fallback;
  lengths_[key] = length;
  return 0;
}

Status ExtensionUnits::request(DeviceIo& io, int fd, VendorUnit unit, bool write, int selector, uint8_t* data,
                               int length) {
  if (selector < 0 || selector > 255 || length <= 0) return EINVAL;
  auto unit_id = function_.unit_id(unit == VendorUnit::firmware ? kFirmwareUnitGuid : kControllerUnitGuid);
  if (!unit_id) return ENOENT;
  int size = 0;
  if (Status status = control_length(io, fd, *unit_id, selector, length, size)) return status;
  std::vector<uint8_t> buffer(size_t(size), 0);
  // With a control of 8 bytes and a host buffer of 4, a write sends 4 bytes and 4 zeros, and a
  // read returns the first 4.
  int shared = std::min(size, length);
  if (write) std::copy_n(data, shared, buffer.begin());
  if (Status status = query(io, fd, *unit_id, selector, write ? UVC_SET_CUR : UVC_GET_CUR, buffer.data(), size))
    return status;
  // Copied only after the query succeeded, so a failed read leaves the caller's buffer as it was.
  if (!write) std::copy_n(buffer.begin(), shared, data);
  return 0;
}

}  // namespace tdl::v4l2
