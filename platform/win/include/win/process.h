// Starting other programs: an absolute path and an argument vector, never a shell, so no
// text from a file name or a setting can change what runs. The child gets no terminal
// input ("hidden").
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <win/event.h>

namespace win {

// The first executable file of that name in the folders of PATH (Debian's default folders when
// PATH is unset); empty when there is none.
std::filesystem::path find_on_path(std::string_view name);

class Process {
 public:
  Process() = default;
  // A child still running when its Process goes away keeps running and is reaped in the
  // background, so it never lingers as a zombie.
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // arguments excludes the program itself. On failure is_started() is false and error()
  // says what and why, e.g. "cannot start /opt/x/Errvane: No such file or directory".
  static Process start(const std::filesystem::path& program, const std::vector<std::string>& arguments);

  bool is_started() const { return pid_ > 0; }
  pid_t id() const { return pid_; }
  const std::string& error() const { return error_; }
  int system_error() const { return system_error_; }

  // The exit code once the child has ended within timeout_ms; nothing while it still runs.
  // A child ended by a signal reports 128 + the signal number.
  std::optional<int> wait(std::uint32_t timeout_ms = wait_forever);
  bool is_running();
  // Ends the child at once (SIGKILL) and collects it.
  bool terminate();

 private:
  void release();
  std::optional<int> wait_by_polling(std::uint32_t timeout_ms);

  pid_t pid_ = -1;
  int pid_descriptor_ = -1;
  std::optional<int> exit_code_;
  std::string error_;
  int system_error_ = 0;
};

}  // namespace win
