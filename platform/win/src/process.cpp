// Starting programs with posix_spawn and an argument vector, waiting for them with a time-out, ending them.
#include <win/process.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Starts a child with posix_spawn and follows it until its exit status is collected.
// Process::start records either a pid, with a process descriptor where the kernel offers one, or
// an error number and text. wait collects the status through waitpid and caches it in exit_code_,
// and is_running and terminate both rely on it. Once exit_code_ is set the child is reaped and its
// pid may be given to another process, so that pid must no longer be signalled or waited for.
extern char** environ;

namespace win {

// Tries the folders in order and skips empty entries. Without a match the result is an empty path,
// which Process::start refuses as not absolute.
std::filesystem::path find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path == nullptr ? "/usr/local/bin:/usr/bin:/bin" : path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    // For the last folder find gives npos, which min cuts to the length: with "/bin", end is 4,
    // start becomes 5 and the loop ends.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

namespace {

// Death by a signal becomes 128 plus its number, as in shells: SIGKILL, 9, gives 137.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A descriptor that becomes readable when the child ends, so waits can time out.
int open_pid_descriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // No terminal input for the child, and its own process group so that a Ctrl+C meant for
    // the program that started it does not reach it.
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_setpgroup(&attributes_, 0);
    // An ignored SIGPIPE and blocked signals would otherwise carry over into the new program.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigmask(&attributes_, &no_mask);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

Process Process::start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  Process process;
  if (!program.is_absolute()) {
    process.system_error_ = EINVAL;
    process.error_ = "cannot start " + program.string() + ": the program needs an absolute path";
    return process;
  }
  std::vector<char*> argv;
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  // posix_spawn takes mutable char pointers, so argv points into copies, which must stay alive and
  // unresized until the call returns.
  std::vector<std::string> argument_copies = arguments;
  for (std::string& argument : argument_copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const SpawnSetup setup;
  pid_t pid = -1;
  const int result = posix_spawn(&pid, program_text.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  if (result != 0) {
    process.system_error_ = result;
    process.error_ = "cannot start " + program_text + ": " + std::strerror(result);
    return process;
  }
  process.pid_ = pid;
  process.pid_descriptor_ = open_pid_descriptor(pid);
  return process;
}

Process::~Process() { release(); }

// Emptying the source's pid and descriptor keeps its destructor from closing or reaping what this
// object now owns.
Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pid_descriptor_(std::exchange(other.pid_descriptor_, -1)),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)),
      error_(std::move(other.error_)),
      system_error_(other.system_error_) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    pid_descriptor_ = std::exchange(other.pid_descriptor_, -1);
    exit_code_ = std::exchange(other.exit_code_, std::nullopt);
    error_ = std::move(other.error_);
    system_error_ = other.system_error_;
  }
  return *this;
}

void Process::release() {
  if (pid_descriptor_ >= 0) close(std::exchange(pid_descriptor_, -1));
  // A child that nobody waited for would stay a zombie after its end, so a detached thread reaps
  // it. The pid is captured by value because this object may be gone by then.
  if (pid_ > 0 && !exit_code_) {
    std::thread([pid = pid_] { waitpid(pid, nullptr, 0); }).detach();
  }
  pid_ = -1;
}

std::optional<int> Process::wait(std::uint32_t timeout_ms) {
  if (exit_code_ || pid_ <= 0) return exit_code_;
  if (timeout_ms != wait_forever && pid_descriptor_ < 0) return wait_by_polling(timeout_ms);
  if (timeout_ms != wait_forever) {
    pollfd ended{pid_descriptor_, POLLIN, 0};
    int ready = 0;
    do {
      // poll takes an int and treats negative values as no limit, so longer time-outs are capped
      // at INT32_MAX milliseconds, about 24 days.
      ready = poll(&ended, 1, static_cast<int>(std::min<std::uint32_t>(timeout_ms, INT32_MAX)));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return std::nullopt;
  }
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(pid_, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) return std::nullopt;
  exit_code_ = exit_code_of(status);
  return exit_code_;
}

// Where the kernel gives no process descriptor.
std::optional<int> Process::wait_by_polling(std::uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t result = waitpid(pid_, &status, WNOHANG);
    if (result == pid_) {
      exit_code_ = exit_code_of(status);
      return exit_code_;
    }
    // The deadline is tested after waitpid, so a zero time-out still checks the child once.
    if (result < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool Process::is_running() { return pid_ > 0 && !wait(0); }

// A child that ended by itself but is not yet reaped still accepts the signal, so this returns
// true and exit_code_ holds the child's own code instead of 137.
bool Process::terminate() {
  if (pid_ <= 0 || exit_code_) return false;
  if (kill(pid_, SIGKILL) != 0) return false;
  return wait().has_value();
}

}  // namespace win
