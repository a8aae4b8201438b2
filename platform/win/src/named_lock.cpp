// Named locks as flock()ed files in the runtime folder, freed by the kernel when their holder dies.
#include <win/named_lock.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include <win/folders.h>

namespace win {
namespace {

// Lock names are texts like "Tavo Orvex"; a slash must not lead out of the runtime folder.
std::string lock_file_name(std::string_view name) {
  std::string file(name);
  for (char& c : file) {
    if (c == '/' || c == '\0') c = '_';
  }
  return file + ".lock";
}

}  // namespace

NamedLock::NamedLock(std::string_view name) {
  if (name.empty()) {
    error_ = "a named lock needs a name";
    return;
  }
  try {
    const auto path = runtime_folder() / lock_file_name(name);
    descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) {
      error_ = "cannot open lock file " + path.string() + ": " + std::strerror(errno);
      return;
    }
  } catch (const std::system_error& failure) {
    error_ = failure.what();
    return;
  }
  if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::held;
    return;
  }
  const int lock_error = errno;
  close(descriptor_);
  descriptor_ = -1;
  if (lock_error == EWOULDBLOCK) {
    state_ = State::held_elsewhere;
  } else {
    error_ = std::string("cannot lock: ") + std::strerror(lock_error);
  }
}

NamedLock::~NamedLock() { release(); }

NamedLock::NamedLock(NamedLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      state_(std::exchange(other.state_, State::released)),
      error_(std::move(other.error_)) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    release();
    descriptor_ = std::exchange(other.descriptor_, -1);
    state_ = std::exchange(other.state_, State::released);
    error_ = std::move(other.error_);
  }
  return *this;
}

void NamedLock::release() {
  if (descriptor_ >= 0) {
    // The file stays: removing it would let a new holder lock a fresh file while an old
    // one still holds the unlinked one.
    close(descriptor_);
    descriptor_ = -1;
  }
  if (state_ == State::held) state_ = State::released;
}

bool NamedLock::is_held_elsewhere(std::string_view name) { return NamedLock(name).state() == State::held_elsewhere; }

}  // namespace win
