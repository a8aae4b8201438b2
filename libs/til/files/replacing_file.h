// Files are written beside their final name and renamed into place, so a failed
// write never destroys an existing file and never leaves a half-written one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace til {

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string final_path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates an empty temporary file in the final file's folder (with the
  // final file's permissions when it exists). False when that is impossible.
  bool create();
  // As create, starting from a copy of the existing final file, for appending.
  bool create_from_existing();
  // Renames the temporary file over the final name. False when that fails;
  // the temporary file is removed either way.
  bool commit();

  const std::string& temp_path() const { return temp_path_; }
  const std::string& final_path() const { return final_path_; }

 private:
  int open_temporary();
  void discard();

  std::string final_path_;
  std::string temp_path_;
};

enum class WholeFileWrite {
  written,
  not_created,
  not_written
};

// Writes bytes as the whole new content of path, checking every write.
WholeFileWrite write_whole_file(const std::string& path, const uint8_t* bytes, size_t length);

}  // namespace til
