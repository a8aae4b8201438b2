// Temporary-then-rename writing of output files.
#include "replacing_write.h"

#include <unistd.h>
#include <win/replacing_file.h>

bool WriteReplacing(const std::filesystem::path& target,
                    const std::function<bool(const std::filesystem::path& temporary)>& write) {
  win::ReplacingFile file(target.string());
  // The name is platform/win's; the writer makes the file itself, exclusively where it can.
  if (!file.create() || ::unlink(file.temp_path().c_str()) != 0) return false;
  bool written = false;
  try {
    written = write(file.temp_path());
  } catch (...) {
    written = false;
  }
  return written && file.commit();
}
