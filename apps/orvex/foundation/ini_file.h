// An INI file shared by threads and processes: reads come from a parsed copy that is
// refreshed when the file changes; a write changes one key under an exclusive lock and
// replaces the file whole, so no writer loses another's key and no reader sees half a file.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

class IniFile {
 public:
  IniFile();
  explicit IniFile(std::filesystem::path path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  void set_path(std::filesystem::path path);
  std::filesystem::path path() const;
  bool exists() const;

  // Section and key names compare without regard to case. Nothing when the file or the key
  // is missing. Texts are UTF-8.
  std::optional<std::string> read(const std::string& section, const std::string& key);
  // Creates the file (mode 0600) when it is missing. False when the lock, the temporary file
  // or the rename fails, or when a name or the value could end its line (is_storable); the old
  // file is then untouched.
  bool write(const std::string& section, const std::string& key, const std::string& value);

  // Whether a write keeps to its own line: no CR or LF anywhere, no "]" in the section, no "="
  // in the key, neither name empty. A value from outside (a service's text, a folder's name)
  // could otherwise add sections and keys of its own, and the later ones would win.
  static bool is_storable(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long modified_ns = -1;
    bool operator==(const Identity&) const = default;
  };
  struct Parsed;

  static Identity identity_of(const struct stat& info);
  bool refresh_locked();
  bool load_locked(int descriptor, const Identity& identity);

  mutable std::mutex mutex_;
  std::filesystem::path path_;
  // The file's folder, held open: the existence test on every read looks up one name, not a path.
  int folder_ = -1;
  std::string name_;
  std::unique_ptr<Parsed> parsed_;
  Identity identity_;
};
