// Files written under a temporary name beside their final name and renamed into place, alone or
// as a group, so that a failed write never destroys an existing file nor leaves a half-written one.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace win {

// The temporary is ".orvex-tmp-<hash of the final name>-<pid>-<random><extension>" in the final
// file's folder: short whatever the final name is, with the final file's extension for writers
// that choose their format by it. A leftover of a process that has ended is removed by the next
// create() for the same final name.
class ReplacingFile {
 public:
  // final_path is a UTF-8 path.
  explicit ReplacingFile(std::string final_path);
  // Removes an uncommitted temporary.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates an empty temporary exclusively, with the final file's permissions when it exists.
  // False when that is impossible.
  bool create();
  // As create, with these permissions from the start (a file others must never read, say).
  bool create(unsigned permissions);
  // As create, starting from a copy of the existing final file, for appending.
  bool create_from_existing();
  // Writes bytes as the temporary's whole content, checking every write. When the temporary
  // will replace an existing file, its writeback to the disk starts at once, so that a commit
  // made a while later does not wait for it.
  bool write_all(const void* bytes, std::size_t length);
  // Renames the temporary over the final name; when it replaces an existing file the new data
  // reach the disk first. False when that fails; the temporary is removed either way.
  bool commit();
  // Removes the temporary, if any.
  void discard();

  bool is_created() const { return !temp_path_.empty(); }
  const std::string& temp_path() const { return temp_path_; }
  const std::string& final_path() const { return final_path_; }

 private:
  friend class ReplacingGroup;
  bool create_with(int permissions);
  int open_temporary(int permissions);

  std::string final_path_;
  std::string temp_path_;
};

// Files that are replaced together or not at all: every member is created and written under its
// temporary name, and commit() renames them only when all are there. When a rename fails, the
// members already renamed get their earlier files (or none) back.
class ReplacingGroup {
 public:
  // The member for final_path; the reference lives as long as the group.
  ReplacingFile& add(std::string final_path);
  // False (and every temporary removed, every existing file as it was) unless every member
  // was created and all are now in place.
  bool commit();
  void discard();

 private:
  std::vector<std::unique_ptr<ReplacingFile>> members_;
};

enum class WholeFileWrite {
  written,
  not_created,
  not_written,
};

// Writes bytes as the whole new content of path (UTF-8), checking every write.
WholeFileWrite write_whole_file(const std::string& path, const void* bytes, std::size_t length);

}  // namespace win
