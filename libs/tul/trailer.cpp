// Appending, checking and clearing the integrity trailer on a locked file, hashed in pieces on threads.
#include "trailer.h"

#include <tul/tul.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/file.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#include <win/regular_file.h>

#include "ciphers.h"

namespace tul {
namespace {

constexpr char kTag[] = {'T', 'A', 'V', 'O'};
constexpr std::size_t kTagSize = sizeof kTag;
constexpr std::size_t kDigestSize = 32;
constexpr std::size_t kTrailerSize = kTagSize + kDigestSize;

// The file, locked for the whole call: shared while it is only read, exclusive while it
// is changed, so that a check never sees a half-written trailer. Only a regular file is
// opened, and without waiting: a FIFO or device is refused at once.
class LockedFile {
 public:
  LockedFile(const char* path, bool for_writing) : file_(path, for_writing ? O_RDWR : O_RDONLY) {
    is_locked_ = file_.is_open() && ::flock(file_.descriptor(), (for_writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool is_open() const { return is_locked_; }
  int fd() const { return file_.descriptor(); }
  std::uint64_t size() const { return file_.size(); }

 private:
  win::RegularFile file_;  // closing it releases the lock
  bool is_locked_ = false;
};

// Reads the last 36 bytes: 0 when they start with the tag (stored then), 26 for an empty
// file, 27 when there is no trailer, 20 when they cannot be read.
int read_trailer(const LockedFile& file, char (&stored)[kTrailerSize]) {
  if (file.size() == 0) {
    return TUL_ERROR_EMPTY_FILE;
  }
  if (file.size() <= kTrailerSize) {
    return TUL_ERROR_FILE_TAG_NON_EXIST;
  }
  const auto offset = static_cast<off_t>(file.size() - kTrailerSize);
  if (::pread(file.fd(), stored, kTrailerSize, offset) != static_cast<ssize_t>(kTrailerSize)) {
    return TUL_ERROR_READ_FILE;
  }
  return std::memcmp(stored, kTag, kTagSize) == 0 ? TUL_ERROR_NONE : TUL_ERROR_FILE_TAG_NON_EXIST;
}

// MD5 text of a range of the file, read in blocks that stay in the processor's cache
// while they are hashed; 20 when the file ends before the range does (another process
// cut it short), 24 when the digest cannot be made.
int hash_range(int fd, std::uint64_t offset, std::uint64_t length, char* text) {
  constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  const std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[kBlockSize]);
  Md5Parts md5;
  if (block == nullptr) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
  for (std::uint64_t done = 0; done < length;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, length - done));
    const ssize_t got = ::pread(fd, block.get(), wanted, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return TUL_ERROR_READ_FILE;
    }
    if (!md5.add(block.get(), static_cast<std::size_t>(got))) {
      return TUL_ERROR_MAP_VIEW_OF_FILE;
    }
    done += static_cast<std::uint64_t>(got);
  }
  char digest[kDigestSize + 1];
  if (md5.finish(digest) != static_cast<int>(kDigestSize)) {
    return TUL_ERROR_MAP_VIEW_OF_FILE;
  }
  std::memcpy(text, digest, kDigestSize);
  return TUL_ERROR_NONE;
}

// Hashes the pieces on up to five threads. A worker claims the next piece until none is
// left, so the digest does not depend on which worker hashed which piece.
int hash_pieces(int fd, std::uint64_t length, std::uint64_t pieces, std::string& piece_texts) {
  piece_texts.assign(pieces * kDigestSize, '\0');
  std::atomic<std::uint64_t> next_piece{0};
  std::atomic<int> error{TUL_ERROR_NONE};
  auto work = [&] {
    for (std::uint64_t piece; error.load() == TUL_ERROR_NONE && (piece = next_piece.fetch_add(1)) < pieces;) {
      const std::uint64_t offset = piece * kTrailerPieceSize;
      const std::uint64_t size = std::min(kTrailerPieceSize, length - offset);
      const int result = hash_range(fd, offset, size, piece_texts.data() + piece * kDigestSize);
      if (result != TUL_ERROR_NONE) {
        error.store(result);
      }
    }
  };
  std::vector<std::thread> workers;
  const auto worker_count = static_cast<int>(std::min<std::uint64_t>(pieces, kTrailerWorkers));
  for (int i = 0; i < worker_count; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the workers that did start take every piece
    }
  }
  if (workers.empty()) {
    work();
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  return error.load();
}

struct ContentDigest {
  char stored[kTrailerSize];
  std::uint64_t length = 0;
  std::string text;
};

// Reads the trailer and digests the content: the file without its trailer, or the whole
// file when it has none and `whole_file_if_untagged` is set. Returns 0 or the code that
// ends the call.
int digest_content(const LockedFile& file, bool whole_file_if_untagged, ContentDigest& digest) {
  const int result = read_trailer(file, digest.stored);
  if (result == TUL_ERROR_NONE) {
    digest.length = file.size() - kTrailerSize;
  } else if (result == TUL_ERROR_FILE_TAG_NON_EXIST && whole_file_if_untagged) {
    digest.length = file.size();
  } else {
    return result;
  }
  return digest_text(file.fd(), digest.length, digest.text);
}

template <typename Work>
int on_locked_file(const char* path, bool for_writing, Work work) {
  const LockedFile file(path, for_writing);
  return file.is_open() ? work(file) : TUL_ERROR_LOAD_LOCAL_FILE;
}

}  // namespace

int digest_text(int fd, std::uint64_t length, std::string& text) {
  const std::uint64_t pieces = (length + kTrailerPieceSize - 1) / kTrailerPieceSize;
  text.assign(kDigestSize, '\0');
  if (pieces == 1) {
    return hash_range(fd, 0, length, text.data());
  }
  std::string piece_texts;
  const int result = hash_pieces(fd, length, pieces, piece_texts);
  if (result != TUL_ERROR_NONE) {
    return result;
  }
  char digest[kDigestSize + 1];
  if (md5_text(piece_texts.data(), piece_texts.size(), digest) != static_cast<int>(kDigestSize)) {
    return TUL_ERROR_MAP_VIEW_OF_FILE;
  }
  text.assign(digest, kDigestSize);
  return TUL_ERROR_NONE;
}

int check_trailer(const char* path) {
  return on_locked_file(path, false, [](const LockedFile& file) -> int {
    ContentDigest digest;
    const int result = digest_content(file, false, digest);
    if (result != TUL_ERROR_NONE) {
      return result;
    }
    const bool matches = std::memcmp(digest.stored + kTagSize, digest.text.data(), kDigestSize) == 0;
    return matches ? TUL_ERROR_NONE : TUL_ERROR_FILE_TAMPERED;
  });
}

int append_trailer(const char* path) {
  return on_locked_file(path, true, [](const LockedFile& file) -> int {
    ContentDigest digest;
    const int result = digest_content(file, true, digest);
    if (result != TUL_ERROR_NONE) {
      return result;
    }
    const std::string trailer = std::string(kTag, kTagSize) + digest.text;
    const ssize_t written = ::pwrite(file.fd(), trailer.data(), trailer.size(), static_cast<off_t>(digest.length));
    return written == static_cast<ssize_t>(trailer.size()) ? TUL_ERROR_NONE : TUL_ERROR_WRITE_FILE;
  });
}

int clear_trailer(const char* path) {
  return on_locked_file(path, true, [](const LockedFile& file) -> int {
    char stored[kTrailerSize];
    const int result = read_trailer(file, stored);
    if (result != TUL_ERROR_NONE) {
      return result;
    }
    // Cutting the file in place never puts the content at risk, unlike copying it back.
    const auto length = static_cast<off_t>(file.size() - kTrailerSize);
    return ::ftruncate(file.fd(), length) == 0 ? TUL_ERROR_NONE : TUL_ERROR_WRITE_FILE;
  });
}

}  // namespace tul
