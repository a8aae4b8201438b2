// The system calls the V4L2 back end makes, behind an interface so that tests can answer them
// from recorded devices.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tdl::v4l2 {

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;
  // Each returns -1 and sets errno on failure, like the system call it stands for.
  virtual int open(const std::string& path) = 0;
  // An input event device, read-only and non-blocking.
  virtual int open_input(const std::string& path) = 0;
  virtual long read(int fd, void* buffer, size_t length) = 0;
  virtual int close(int fd) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual void* mmap(size_t length, int fd, long offset) = 0;  // nullptr on failure
  virtual int munmap(void* address, size_t length) = 0;
  // Waits up to timeout_ms for a buffer; 1 ready, 0 timeout, -1 error (the device may have gone away).
  virtual int wait_readable(int fd, int timeout_ms) = 0;

  // sysfs: the whole file (text or binary), nothing when it cannot be read.
  virtual std::optional<std::string> read_file(const std::string& path) = 0;
  // Names in a folder, unsorted.
  virtual std::vector<std::string> list_folder(const std::string& path) = 0;
};

DeviceIo& system_io();

}  // namespace tdl::v4l2
