// Files named by a caller, a client or a document, opened for reading or changing
// without ever blocking: a FIFO, socket, device or folder is refused, not waited on.
#pragma once

#include <cstdint>
#include <string>

namespace win {

class RegularFile {
 public:
  RegularFile() = default;
  // flags are open(2)'s access flags (O_RDONLY or O_RDWR); check is_open() and error().
  RegularFile(const std::string& path, int flags);
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool is_open() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  // Size when it was opened.
  std::uint64_t size() const { return size_; }
  // errno of a failed open; EINVAL for a path that is not a regular file.
  int error() const { return error_; }
  // A name for this very file, for libraries that only open by name: it reaches the
  // file that was checked even if the original name is replaced meanwhile.
  std::string descriptor_path() const;

 private:
  int descriptor_ = -1;
  std::uint64_t size_ = 0;
  int error_ = 0;
};

}  // namespace win
