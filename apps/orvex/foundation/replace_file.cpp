// Whole-file replacement of a text in memory, with the file's mode and status.
#include "replace_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <win/replacing_file.h>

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
  win::ReplacingFile file(path.string());
  // Made with the owner's permissions only: the content is in place before the mode is widened.
  if (!file.create(0600)) return false;
  const int descriptor = ::open(file.temp_path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat info {};
  const bool is_written =
      write_all(descriptor, content) && ::fchmod(descriptor, mode) == 0 && ::fstat(descriptor, &info) == 0;
  if (::close(descriptor) != 0 || !is_written || !file.commit()) return false;
  if (written != nullptr) *written = info;
  return true;
}
