// Whole-file replacement of a text in memory, with the file's mode and status.
#include "replace_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "replacing_write.h"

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
  struct stat info {};
  const bool is_replaced = WriteReplacing(path, [&](const std::filesystem::path& temporary) {
    // O_EXCL: a name someone planted is never written through.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return false;
    const bool is_written =
        write_all(descriptor, content) && ::fchmod(descriptor, mode) == 0 && ::fstat(descriptor, &info) == 0;
    return ::close(descriptor) == 0 && is_written;
  });
  if (is_replaced && written != nullptr) *written = info;
  return is_replaced;
}
