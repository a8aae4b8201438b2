// The crash handler behind Dump_Create: fatal signals and std::terminate are caught, a
// minidump is written on the handler's own thread, the host's callback runs there, and
// then the process ends by the original signal.
#pragma once

#include <mortem/mortem.h>

#include <csignal>
#include <exception>
#include <pthread.h>
#include <string>

#include "minidump_writer.h"

struct DumpHandler {
 public:
  // Installs the handler for the whole process; nullptr when it cannot be set up.
  static DumpHandler* install(const char16_t* dump_path, DUMP_CALLBACK callback);
  // Puts back the handlers that were in force before and frees this one.
  void uninstall();

  // Writes the dump and calls the host back; runs on the handler thread.
  void write_and_call_back();

  pid_t installed_in_process() const { return process_id_; }
  // Has the handler thread write the dump and waits until it has called back.
  bool ask_handler_thread();

 private:
  DumpHandler() = default;
  ~DumpHandler() = default;
  bool start_handler_thread();
  static void* handler_thread_main(void* self);

  static constexpr int kSignalCount = 5;

  std::string path_;
  std::u16string wide_path_;
  DUMP_CALLBACK callback_ = nullptr;
  mortem::SystemDescription system_{};
  struct sigaction previous_actions_[kSignalCount] = {};
  std::terminate_handler previous_terminate_ = nullptr;
  stack_t previous_alternate_stack_{};
  pthread_t installing_thread_{};
  pid_t process_id_ = 0;
  pthread_t handler_thread_{};
  bool has_handler_thread_ = false;
  int request_pipe_[2] = {-1, -1};
  int reply_pipe_[2] = {-1, -1};
};
