// Writing a file under a temporary name and renaming it into place.
#include "replace_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool write_all(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t count = ::write(descriptor, content.data(), content.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

bool replace_file(const std::filesystem::path& path, std::string_view content, mode_t mode, struct stat* written) {
  std::string temporary = path.string() + ".XXXXXX";
  const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat info {};
  bool is_written =
      write_all(descriptor, content) && ::fchmod(descriptor, mode) == 0 && ::fstat(descriptor, &info) == 0;
  is_written = ::close(descriptor) == 0 && is_written && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!is_written) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (written != nullptr) *written = info;
  return true;
}
