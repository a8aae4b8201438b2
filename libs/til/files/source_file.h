// Files a caller names as input, opened once without blocking: the loaders then read the
// opened file through its descriptor name, so a FIFO, device or folder never holds them.
#pragma once

#include <til/til.h>
#include <win/regular_file.h>

#include <cstdint>
#include <string>

namespace til {

class SourceFile {
 public:
  // Raises code, the caller's error for a missing file, for anything but a readable
  // regular file.
  SourceFile(const std::string& path, til_error code);
  // The same, with not_regular for a folder, FIFO, device or socket.
  SourceFile(const std::string& path, til_error code, til_error not_regular);

  // The name the libraries open instead of the caller's path.
  const std::string& name() const { return name_; }
  int descriptor() const { return file_.descriptor(); }
  std::uint64_t size() const { return file_.size(); }

 private:
  win::RegularFile file_;
  std::string name_;
};

}  // namespace til
