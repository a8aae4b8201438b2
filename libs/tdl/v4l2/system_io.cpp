// The V4L2 device calls on the real system.
#include "v4l2/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace tdl::v4l2 {
namespace {

// Passes device, file and folder calls on to the system and turns a few awkward results into
// simpler ones for the streaming code. Failures of the descriptor calls are still explained by
// errno, as with the plain calls. The class keeps no state, so the one object from system_io() can
// serve callers on different threads.
class SystemIo final : public DeviceIo {
 public:
  int open(const std::string& path) override { return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); }
  int open_input(const std::string& path) override { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
  long read(int fd, void* buffer, size_t length) override { return ::read(fd, buffer, length); }
  int close(int fd) override { return ::close(fd); }

  int ioctl(int fd, unsigned long request, void* argument) override {
    int result;
    // A signal can interrupt the call before it is done; repeating it keeps EINTR from reaching
    // callers as a device error.
    do {
      result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
  }

  void* mmap(size_t length, int fd, long offset) override {
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    // MAP_FAILED is not null, so a caller's null test would miss it without this.
    return address == MAP_FAILED ? nullptr : address;
  }

  int munmap(void* address, size_t length) override { return ::munmap(address, length); }

  int wait_readable(int fd, int timeout_ms) override {
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, timeout_ms);
    // A signal counts as a timeout, so 0 can come back before timeout_ms has passed.
    if (ready <= 0) return ready == 0 || errno == EINTR ? 0 : -1;
    // poll() reports these without being asked. It has succeeded by then, so errno has to be set
    // here.
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      errno = EIO;
      return -1;
    }
    return 1;
  }

  std::optional<std::string> read_file(const std::string& path) override {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::vector<std::string> list_folder(const std::string& path) override {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(path.c_str())) {
      while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(folder);
    }
    return names;
  }
};

}  // namespace

DeviceIo& system_io() {
  static SystemIo io;
  return io;
}

}  // namespace tdl::v4l2
