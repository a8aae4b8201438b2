// Temporary names beside the final file, exclusive creation, rename into place, and the
// clean-up of what a crashed writer left.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <win/regular_file.h>
#include <win/replacing_file.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

namespace win {

namespace {

constexpr char kLeftoverMark[] = ".orvex-tmp-";
// Longer extensions are left off: the temporary name must stay short.
constexpr std::size_t kLongestExtension = 16;

struct SplitPath {
  std::string folder;  // with its trailing '/', or empty for the working folder
  std::string name;
};

SplitPath split(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// What every temporary of this final name starts with: the mark and a hash of the name.
std::string leftover_prefix(const std::string& name) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
  char text[sizeof kLeftoverMark + 18];
  std::snprintf(text, sizeof text, "%s%016llx-", kLeftoverMark, static_cast<unsigned long long>(hash));
  return text;
}

std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.size() - dot > kLongestExtension) return std::string();
  return name.substr(dot);
}

std::string temporary_name(const std::string& final_path, const std::string& extension) {
  thread_local std::mt19937 generator{std::random_device{}()};
  const SplitPath parts = split(final_path);
  char unique[32];
  std::snprintf(unique, sizeof unique, "%d-%08x", static_cast<int>(getpid()), static_cast<unsigned>(generator()));
  return parts.folder + leftover_prefix(parts.name) + unique + extension;
}

// Removes the temporaries of this final name whose writer has ended: a crash leaves them.
void remove_leftovers(const std::string& final_path) {
  const SplitPath parts = split(final_path);
  const std::string prefix = leftover_prefix(parts.name);
  DIR* folder = opendir(parts.folder.empty() ? "." : parts.folder.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = readdir(folder)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const long pid = std::strtol(entry->d_name + prefix.size(), nullptr, 10);
    if (pid <= 0 || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlinkat(dirfd(folder), entry->d_name, 0);
  }
  closedir(folder);
}

bool is_regular_file(const std::string& path, struct stat* info = nullptr) {
  struct stat own {};
  struct stat* target = info != nullptr ? info : &own;
  return stat(path.c_str(), target) == 0 && S_ISREG(target->st_mode);
}

// Puts the file's data on the disk: done before a rename replaces a file whose content matters.
bool sync_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fdatasync(fd) == 0;
  close(fd);
  return synced;
}

// Makes a finished rename itself durable.
void sync_folder(const std::string& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool copy_contents(int from, int to) {
  struct stat info {};
  if (fstat(from, &info) != 0) return false;
  off_t remaining = info.st_size;
  while (remaining > 0) {
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(remaining), 0);
    if (copied > 0) {
      remaining -= copied;
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    break;
  }
  if (remaining == 0) return true;
  // Some file systems refuse copy_file_range: copy what is left by hand.
  char buffer[1 << 16];
  if (lseek(from, info.st_size - remaining, SEEK_SET) < 0 || lseek(to, info.st_size - remaining, SEEK_SET) < 0)
    return false;
  while (remaining > 0) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = write(to, buffer + written, static_cast<size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      written += put;
    }
    remaining -= got;
  }
  return true;
}

// A second name for an existing final file, so that a group can put it back.
std::string keep_aside(const std::string& final_path) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string backup = temporary_name(final_path, ".old");
    if (link(final_path.c_str(), backup.c_str()) == 0) return backup;
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace

ReplacingFile::ReplacingFile(std::string final_path) : final_path_(std::move(final_path)) {}

ReplacingFile::~ReplacingFile() { discard(); }

// Permissions of the final file where there is one.
constexpr int kFinalPermissions = -1;

int ReplacingFile::open_temporary(int permissions) {
  discard();
  remove_leftovers(final_path_);
  const std::string extension = extension_of(split(final_path_).name);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = temporary_name(final_path_, extension);
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        permissions == kFinalPermissions ? 0666 : permissions);
    if (fd >= 0) {
      temp_path_ = std::move(candidate);
      struct stat existing {};
      if (permissions == kFinalPermissions && is_regular_file(final_path_, &existing))
        fchmod(fd, existing.st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool ReplacingFile::create() { return create_with(kFinalPermissions); }

bool ReplacingFile::create(unsigned permissions) { return create_with(static_cast<int>(permissions & 07777)); }

bool ReplacingFile::create_with(int permissions) {
  const int fd = open_temporary(permissions);
  if (fd < 0) return false;
  if (close(fd) != 0) {
    discard();
    return false;
  }
  return true;
}

bool ReplacingFile::create_from_existing() {
  // A FIFO or device in the final file's place is refused rather than waited on.
  const RegularFile source(final_path_, O_RDONLY);
  if (!source.is_open()) return false;
  const int fd = open_temporary(kFinalPermissions);
  bool copied = fd >= 0 && copy_contents(source.descriptor(), fd);
  if (fd >= 0 && close(fd) != 0) copied = false;
  if (!copied) discard();
  return copied;
}

bool ReplacingFile::write_all(const void* bytes, std::size_t length) {
  if (temp_path_.empty()) return false;
  const int fd = open(temp_path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const auto* data = static_cast<const unsigned char*>(bytes);
  std::size_t written = 0;
  while (written < length) {
    const ssize_t put = write(fd, data + written, length - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  // A file that replaces another reaches the disk before commit renames it: its writeback
  // starts now, so that commit finds it written when the caller has more to do first.
  if (written == length && is_regular_file(final_path_)) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return close(fd) == 0 && written == length;
}

bool ReplacingFile::commit() {
  if (temp_path_.empty()) return false;
  const bool replaces = is_regular_file(final_path_);
  if (replaces && !sync_file(temp_path_)) {
    discard();
    return false;
  }
  const bool renamed = std::rename(temp_path_.c_str(), final_path_.c_str()) == 0;
  if (renamed) {
    temp_path_.clear();
    if (replaces) sync_folder(split(final_path_).folder);
  }
  discard();
  return renamed;
}

void ReplacingFile::discard() {
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

ReplacingFile& ReplacingGroup::add(std::string final_path) {
  members_.push_back(std::make_unique<ReplacingFile>(std::move(final_path)));
  return *members_.back();
}

bool ReplacingGroup::commit() {
  struct Placed {
    ReplacingFile* file;
    bool replaces;       // a final file was there before
    std::string backup;  // its second name; empty when it could not be kept aside
  };
  std::vector<Placed> steps;
  for (const auto& member : members_) {
    const bool replaces = is_regular_file(member->final_path());
    if (!member->is_created() || (replaces && !sync_file(member->temp_path()))) {
      discard();
      return false;
    }
    steps.push_back({member.get(), replaces, std::string()});
  }
  for (Placed& step : steps)
    if (step.replaces) step.backup = keep_aside(step.file->final_path());
  auto drop_backups = [&steps] {
    for (const Placed& step : steps)
      if (!step.backup.empty()) unlink(step.backup.c_str());
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ReplacingFile& file = *steps[i].file;
    if (std::rename(file.temp_path_.c_str(), file.final_path_.c_str()) == 0) {
      file.temp_path_.clear();
      continue;
    }
    // Put back what the renames so far replaced, newest first.
    for (std::size_t j = i; j-- > 0;) {
      const std::string& final_path = steps[j].file->final_path();
      if (!steps[j].replaces)
        unlink(final_path.c_str());
      else if (!steps[j].backup.empty() && std::rename(steps[j].backup.c_str(), final_path.c_str()) == 0)
        steps[j].backup.clear();
    }
    drop_backups();
    discard();
    return false;
  }
  drop_backups();
  std::set<std::string> folders;
  for (const Placed& step : steps)
    if (step.replaces) folders.insert(split(step.file->final_path()).folder);
  for (const std::string& folder : folders) sync_folder(folder);
  return true;
}

void ReplacingGroup::discard() {
  for (const auto& member : members_) member->discard();
}

WholeFileWrite write_whole_file(const std::string& path, const void* bytes, std::size_t length) {
  ReplacingFile file(path);
  if (!file.create()) return WholeFileWrite::not_created;
  return file.write_all(bytes, length) && file.commit() ? WholeFileWrite::written : WholeFileWrite::not_written;
}

}  // namespace win
