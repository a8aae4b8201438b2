// Writes a minidump of the crashing thread: system info, the exception, the thread with
// its registers and stack memory, and the modules mapped into the process. Uses only
// async-signal-safe system calls and static storage, as the process may be broken.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <ucontext.h>

#include "minidump_format.h"

namespace mortem {

struct CrashContext {
  int signal_number;
  int signal_code;
  std::uint64_t fault_address;
  pid_t thread_id;
  ucontext_t registers;
  std::uint8_t float_state[512];  // FXSAVE area; zero when none was saved
};

// What is known about the machine before any crash.
struct SystemDescription {
  SystemInfo info;
  char16_t version_text[256];  // kernel name and release
  std::uint32_t version_text_length;
};

SystemDescription describe_system();

// Writes the dump to exactly `path`, replacing any file there; false when it could not
// be written whole.
bool write_minidump(const char* path, const CrashContext& crash, const SystemDescription& system);

}  // namespace mortem
