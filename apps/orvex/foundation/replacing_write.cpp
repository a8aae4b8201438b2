// Temporary-then-rename writing of output files.
#include "replacing_write.h"

#include <atomic>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = target.stem().string().substr(0, 100);
  const std::string name = "." + stem + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp" +
                           target.extension().string();
  return target.parent_path() / name;
}

}  // namespace

bool WriteReplacing(const std::filesystem::path& target,
                    const std::function<bool(const std::filesystem::path& temporary)>& write) {
  const auto temporary = temporary_beside(target);
  std::error_code error;
  bool written = false;
  try {
    written = write(temporary);
  } catch (...) {
    written = false;
  }
  if (written) {
    std::filesystem::rename(temporary, target, error);
    if (!error) return true;
  }
  std::filesystem::remove(temporary, error);
  return false;
}
