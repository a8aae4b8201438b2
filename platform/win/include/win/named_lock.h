// A lock known by name across processes, in place of a named mutex: one process creates
// and holds it, others can see that it is held. The system frees it when the holder
// ends, however it ends.
#pragma once

#include <string>
#include <string_view>

namespace win {

class NamedLock {
 public:
  enum class State {
    held,            // this object holds the lock
    held_elsewhere,  // another holder has it (another process, or another object here)
    released,        // this object held it and let go
    failed,          // the lock file could not be made; error() says why
  };

  // Takes the lock if nobody holds it; check state().
  explicit NamedLock(std::string_view name);
  ~NamedLock();
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  State state() const { return state_; }
  bool is_held() const { return state_ == State::held; }
  const std::string& error() const { return error_; }
  // Lets go of the lock early.
  void release();

  // True when some holder has the lock. Probing does not keep it.
  static bool is_held_elsewhere(std::string_view name);

 private:
  int descriptor_ = -1;
  State state_ = State::failed;
  std::string error_;
};

}  // namespace win
