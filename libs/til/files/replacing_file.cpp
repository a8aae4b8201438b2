/*
 * Builds the new content under a unique hidden name in the target's own folder, then moves it over
 * the target with rename, which swaps the name in one step but cannot cross file systems.
 * open_temporary picks the name and records it in temp_path_; create and create_from_existing
 * close the descriptor again, so a caller reopens that path to fill it, as write_whole_file does.
 * A non-empty temp_path_ means this object still owns a file to rename or remove: commit empties
 * it on success, and discard, also run by the destructor, unlinks what is left.
 */
#include "replacing_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace til {

namespace {

// "/data/scan.pdf" gives "/data/.scan.pdf."; a bare "scan.pdf" gives ".scan.pdf.", relative to the
// working directory.
std::string folder_and_prefix(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Part of the name is enough to recognise a leftover; all of it could pass the name length limit.
  const std::string name = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 100);
  return folder + "." + name + ".";
}

// The process id separates running processes, the atomic counter separates calls and threads
// within one, and the random part avoids leftovers of an earlier process with the same id.
std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 generator{std::random_device{}()};
  char text[32];
  std::snprintf(text, sizeof text, "%d-%u-%08x.tmp", static_cast<int>(getpid()), counter++,
                static_cast<unsigned>(generator()));
  return text;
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
  // With 100000 bytes in all and 40000 remaining, both descriptors continue at offset 60000.
  if (lseek(from, info.st_size - remaining, SEEK_SET) < 0 || lseek(to, info.st_size - remaining, SEEK_SET) < 0)
    return false;
  while (remaining > 0) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got <= 0) return false;
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = write(to, buffer + written, static_cast<size_t>(got - written));
      if (put <= 0) return false;
      written += put;
    }
    remaining -= got;
  }
  return true;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string final_path) : final_path_(std::move(final_path)) {}

ReplacingFile::~ReplacingFile() { discard(); }

int ReplacingFile::open_temporary() {
  discard();
  const std::string prefix = folder_and_prefix(final_path_);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = prefix + unique_suffix();
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp_path_ = std::move(candidate);
      struct stat existing {};
      // The umask has already trimmed the 0666 given to open; fchmod ignores it, so the
      // replacement gets the old file's exact mode.
      if (stat(final_path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) fchmod(fd, existing.st_mode & 07777);
      return fd;
    }
    // A taken name is worth another try; other errors, such as a missing folder, would only
    // repeat.
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool ReplacingFile::create() {
  const int fd = open_temporary();
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ReplacingFile::create_from_existing() {
  const int source = open(final_path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const int fd = open_temporary();
  bool copied = fd >= 0 && copy_contents(source, fd);
  close(source);
  // close can be the first call to report a failed write, so its result counts as part of the
  // copy.
  if (fd >= 0 && close(fd) != 0) copied = false;
  if (!copied) discard();
  return copied;
}

bool ReplacingFile::commit() {
  if (temp_path_.empty()) return false;
  const bool renamed = std::rename(temp_path_.c_str(), final_path_.c_str()) == 0;
  // After the rename the old name is no longer ours, so discard must find it empty.
  if (renamed) temp_path_.clear();
  discard();
  return renamed;
}

WholeFileWrite write_whole_file(const std::string& path, const uint8_t* bytes, size_t length) {
  ReplacingFile file(path);
  if (!file.create()) return WholeFileWrite::not_created;
  const int fd = open(file.temp_path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return WholeFileWrite::not_created;
  size_t written = 0;
  while (written < length) {
    const ssize_t put = write(fd, bytes + written, length - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  const bool closed = close(fd) == 0;
  // commit runs only after a full write and a clean close; otherwise the destructor removes the
  // temporary file and the target stays as it was.
  return written == length && closed && file.commit() ? WholeFileWrite::written : WholeFileWrite::not_written;
}

void ReplacingFile::discard() {
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

}  // namespace til
