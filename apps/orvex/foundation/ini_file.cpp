// Reading and writing an INI file through SimpleIni with a cached parse and locked,
// whole-file replacement.
#include "ini_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_descriptor.h"
#include "replace_file.h"

#define SI_CONVERT_ICU
#include <SimpleIni.h>

// Answers key lookups from a parsed copy of an INI file and rewrites the whole file for a change.
// A read compares the file's identity with that of the cached parse and parses again only when
// they differ. A write also takes a lock file against other processes, refreshes the cache, edits
// it and puts the resulting text in the file's place. One mutex guards the path, folder
// descriptor, parse and identity together; the methods ending in _locked expect it to be held
// already.
struct IniFile::Parsed {
  CSimpleIniA ini;
  Parsed() {
    ini.SetUnicode(true);
    // The profile functions kept the first of two equal keys; so do we.
    ini.SetMultiKey(false);
  }
};

namespace {

bool read_all(int descriptor, std::string& content) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0) {
      // A signal can interrupt the read before data arrives, which is no failure. After a real
      // error content may hold part of the file, so callers must go by the result.
      if (errno == EINTR) continue;
      return false;
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

IniFile::IniFile() = default;
IniFile::IniFile(std::filesystem::path path) { set_path(std::move(path)); }
IniFile::~IniFile() {
  if (folder_ >= 0) ::close(folder_);
}

void IniFile::set_path(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
  // The parse and identity go with the old path; otherwise its values could answer for the new
  // file.
  parsed_.reset();
  identity_ = {};
  if (folder_ >= 0) ::close(folder_);
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
  // The descriptor serves only as the starting point for fstatat. If it cannot be opened it stays
  // -1 and refresh_locked looks the file up by its full path.
  folder_ = path_.empty() ? -1 : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  name_ = path_.filename().string();
}

std::filesystem::path IniFile::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

bool IniFile::exists() const {
  std::lock_guard lock(mutex_);
  struct stat info {};
  return !path_.empty() && ::stat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The inode exposes a file swapped in by rename even when size and time agree. The time is one
// number in nanoseconds: 5 s and 20 ns become 5,000,000,020.
IniFile::Identity IniFile::identity_of(const struct stat& info) {
  return Identity{info.st_dev, info.st_ino, info.st_size,
                  static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

bool IniFile::load_locked(int descriptor, const Identity& identity) {
  std::string content;
  if (!read_all(descriptor, content)) return false;
  // Parsed into a fresh object and moved in only on success, so parsed_ and identity_ always
  // change together here.
  auto parsed = std::make_unique<Parsed>();
  if (parsed->ini.LoadData(content) < 0) return false;
  parsed_ = std::move(parsed);
  identity_ = identity;
  return true;
}

bool IniFile::refresh_locked() {
  struct stat info {};
  const bool is_found = folder_ >= 0 ? ::fstatat(folder_, name_.c_str(), &info, 0) == 0
                                     : !path_.empty() && ::stat(path_.c_str(), &info) == 0;
  if (!is_found || !S_ISREG(info.st_mode)) {
    parsed_.reset();
    identity_ = {};
    return false;
  }
  const Identity seen = identity_of(info);
  if (parsed_ != nullptr && seen == identity_) return true;
  // The file may be replaced between stat and open: the identity comes from what was opened.
  const FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.is_open() || ::fstat(file.get(), &info) != 0) {
    parsed_.reset();
    identity_ = {};
    return false;
  }
  const Identity opened = identity_of(info);
  return load_locked(file.get(), opened);
}

std::optional<std::string> IniFile::read(const std::string& section, const std::string& key) {
  std::lock_guard lock(mutex_);
  if (!refresh_locked()) return std::nullopt;
  const char* value = parsed_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (value == nullptr) return std::nullopt;
  // The value is copied because the pointer belongs to the parse, which a later refresh may free.
  return std::string(value);
}

// Refuses text that would read back differently: key "a=b" with value "c" would return as key "a"
// with value "b=c". A "=" inside a value is fine, since the first one on the line separates.
bool IniFile::is_storable(std::string_view section, std::string_view key, std::string_view value) {
  constexpr std::string_view kLineEnds = "\r\n";
  return !section.empty() && !key.empty() && section.find_first_of("\r\n]") == std::string_view::npos &&
         key.find_first_of("\r\n=") == std::string_view::npos &&
         value.find_first_of(kLineEnds) == std::string_view::npos;
}

bool IniFile::write(const std::string& section, const std::string& key, const std::string& value) {
  if (!is_storable(section, key, value)) return false;
  std::lock_guard lock(mutex_);
  if (path_.empty()) return false;
  // The lock sits on a separate file because the INI file itself is replaced: a lock on the old
  // inode would not stop a process that opens the new one.
  const std::string lock_path = path_.string() + ".lock";
  const FileDescriptor lock_file(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock_file.is_open()) return false;
  // This waits for as long as another process holds the lock, with mutex_ held, so reads through
  // this object wait too.
  while (::flock(lock_file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  // Another process may have replaced the file since our last look: start from what is there now.
  mode_t mode = 0600;
  struct stat info {};
  // An existing file keeps its permission bits, the mask dropping the file type; a new one is
  // readable and writable by its owner only.
  if (::stat(path_.c_str(), &info) == 0) mode = info.st_mode & 07777;
  if (!refresh_locked()) parsed_ = std::make_unique<Parsed>();
  identity_ = {};  // until the new file is in place, the cache is not the file's
  // If this or Save fails, the edited parse remains, but its emptied identity matches no file, so
  // the next refresh reads the disk again.
  if (parsed_->ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
  std::string content;
  if (parsed_->ini.Save(content) < 0) return false;

  if (!replace_file(path_, content, mode, &info)) {
    parsed_.reset();
    return false;
  }
  // With the new file's identity recorded, the next read can use the edited parse without loading
  // the file.
  identity_ = identity_of(info);
  return true;
}
