// Catching fatal signals and std::terminate on a stack of their own, one crash at a time, and the dump hand-off.
#include "crash_handler.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>
#include <win/text.h>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr char kDumpRequest = 'd';
constexpr char kStopRequest = 'q';
constexpr std::size_t kHandlerThreadStack = 512 * 1024;

std::atomic<DumpHandler*> installed_handler{nullptr};
// The thread that crashed first; every later crash waits for it to end the process.
std::atomic<pid_t> crashing_thread{0};
std::atomic<pid_t> handler_thread{0};
// The crash being handled, kept out of any stack: the crashing one may be exhausted.
mortem::CrashContext crash;

// Room for the signal handler when a thread's own stack has run out.
alignas(16) char alternate_stack[64 * 1024];

pid_t current_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// One byte through a pipe, retried when a signal interrupts the call.
template <typename Transfer>
bool move_byte(Transfer transfer) {
  for (;;) {
    const ssize_t moved = transfer();
    if (moved == 1) {
      return true;
    }
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    return false;
  }
}

bool read_byte(int fd, char& byte) {
  return move_byte([&] { return ::read(fd, &byte, 1); });
}

bool write_byte(int fd, char byte) {
  return move_byte([&] { return ::write(fd, &byte, 1); });
}

// Records the crash and has the dump written. Returns when the process is to end.
void handle_crash(int signal_number, int signal_code, std::uint64_t fault_address, const ucontext_t* registers) {
  DumpHandler* handler = installed_handler.load();
  if (handler == nullptr) {
    return;
  }
  const pid_t thread = current_thread_id();
  pid_t first = 0;
  if (!crashing_thread.compare_exchange_strong(first, thread)) {
    // A crash while handling a crash ends the process at once; any other thread waits
    // for the first crash to end it.
    if (first == thread || thread == handler_thread.load()) {
      return;
    }
    for (;;) {
      pause();
    }
  }
  crash.signal_number = signal_number;
  crash.signal_code = signal_code;
  crash.fault_address = fault_address;
  crash.thread_id = thread;
  std::memcpy(&crash.registers, registers, sizeof crash.registers);
  if (registers->uc_mcontext.fpregs != nullptr) {
    std::memcpy(crash.float_state, registers->uc_mcontext.fpregs, sizeof crash.float_state);
  }
  // Handled right here when the handler thread itself crashed, or is gone (in a forked
  // child) or cannot be reached.
  const bool is_handler_thread = thread == handler_thread.load();
  if (is_handler_thread || getpid() != handler->installed_in_process() || !handler->ask_handler_thread()) {
    handler->write_and_call_back();
  }
}

void end_by_signal(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(signal_number, &default_action, nullptr);
  // Pending until the handler returns; a fault would strike again anyway.
  raise(signal_number);
}

void on_crash_signal(int signal_number, siginfo_t* info, void* context) {
  handle_crash(signal_number, info->si_code, reinterpret_cast<std::uint64_t>(info->si_addr),
               static_cast<const ucontext_t*>(context));
  end_by_signal(signal_number);
}

// std::terminate, also reached from a call of a pure virtual function.
[[noreturn]] void on_terminate() {
  ucontext_t registers;
  getcontext(&registers);
  handle_crash(SIGABRT, SI_USER, 0, &registers);
  end_by_signal(SIGABRT);
  _exit(128 + SIGABRT);
}

}  // namespace

DumpHandler* DumpHandler::install(const char16_t* dump_path, DUMP_CALLBACK callback) {
  auto* handler = new (std::nothrow) DumpHandler;
  if (handler == nullptr) {
    return nullptr;
  }
  try {
    handler->path_ = win::utf16_to_utf8(dump_path);
    handler->wide_path_ = dump_path;
  } catch (const std::exception&) {
    delete handler;
    return nullptr;
  }
  if (handler->path_.size() >= PATH_MAX) {
    delete handler;
    return nullptr;
  }
  handler->callback_ = callback;
  handler->system_ = mortem::describe_system();
  handler->process_id_ = getpid();
  if (!handler->start_handler_thread()) {
    delete handler;
    return nullptr;
  }
  crashing_thread = 0;
  installed_handler = handler;

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, &handler->previous_alternate_stack_);
  handler->installing_thread_ = pthread_self();

  struct sigaction action {};
  action.sa_sigaction = on_crash_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kCrashSignals[i], &action, &handler->previous_actions_[i]);
  }
  handler->previous_terminate_ = std::set_terminate(on_terminate);
  return handler;
}

void DumpHandler::uninstall() {
  std::set_terminate(previous_terminate_);
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kCrashSignals[i], &previous_actions_[i], nullptr);
  }
  // Another thread's alternate stack cannot be changed from here; ours stays valid.
  if (pthread_equal(installing_thread_, pthread_self())) {
    sigaltstack(&previous_alternate_stack_, nullptr);
  }
  installed_handler = nullptr;
  if (has_handler_thread_) {
    write_byte(request_pipe_[1], kStopRequest);
    pthread_join(handler_thread_, nullptr);
  }
  for (int fd : {request_pipe_[0], request_pipe_[1], reply_pipe_[0], reply_pipe_[1]}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  delete this;
}

bool DumpHandler::ask_handler_thread() {
  char reply = 0;
  return has_handler_thread_ && write_byte(request_pipe_[1], kDumpRequest) && read_byte(reply_pipe_[0], reply);
}

void DumpHandler::write_and_call_back() {
  // A dump that cannot be written still reaches the host, which checks the file.
  mortem::write_minidump(path_.c_str(), crash, system_);
  callback_(wide_path_.c_str());
}

bool DumpHandler::start_handler_thread() {
  if (pipe2(request_pipe_, O_CLOEXEC) != 0 || pipe2(reply_pipe_, O_CLOEXEC) != 0) {
    return false;
  }
  // The thread takes no signals: it must keep running while the process is crashing.
  sigset_t all_signals, previous_mask;
  sigfillset(&all_signals);
  pthread_sigmask(SIG_SETMASK, &all_signals, &previous_mask);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kHandlerThreadStack);
  has_handler_thread_ = pthread_create(&handler_thread_, &attributes, handler_thread_main, this) == 0;
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  return has_handler_thread_;
}

void* DumpHandler::handler_thread_main(void* self) {
  auto* handler = static_cast<DumpHandler*>(self);
  handler_thread = current_thread_id();
  char request = 0;
  while (read_byte(handler->request_pipe_[0], request) && request == kDumpRequest) {
    handler->write_and_call_back();
    write_byte(handler->reply_pipe_[1], 'r');
  }
  return nullptr;
}
