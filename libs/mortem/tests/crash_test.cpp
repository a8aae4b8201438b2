// Real crashes of every kind in child processes: one dump, one callback, the fault address, the handler rules.
#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "minidump_reader.h"

// Each test spawns the crash_child program with a temporary folder, waits for it to die and
// examines what it left there. The child's callbacks append lines to a marker file, so comparing
// its whole text shows which callback ran, how often and with what path. expect_sound_dump parses
// a dump back and compares it with the signal and with itself. An ordinary exit means that the
// child got no usable handle or did not crash.
extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  // A missing file reads as an empty string, so a callback that never ran shows up as a mismatch
  // in the comparison.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string file_tool_says(const fs::path& path) {
  // The single quotes let the path contain spaces; it must not contain a quote itself.
  const std::string command = "file -b '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  pclose(pipe);
  return output;
}

class CrashFolder : public ::testing::Test {
 protected:
  // Runs the crashing child; returns its wait status.
  int run_child(const std::string& how, const fs::path& dump, const fs::path& second_dump = {}) {
    const std::string child = MORTEM_CRASH_CHILD;
    std::vector<std::string> arguments = {child, how, dump.string(), marker().string()};
    if (!second_dump.empty()) {
      arguments.push_back(second_dump.string());
    }
    // These pointers lead into the strings of arguments, which must stay unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The sanitizers of the test build must leave the fatal signals to the handler.
    std::vector<std::string> environment = {
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
        "allow_user_segv_handler=1:detect_leaks=0"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      // An inherited ASAN_OPTIONS is left out, so that the child sees just the one set above.
      if (std::string(*variable).rfind("ASAN_OPTIONS=", 0) != 0) {
        environment.emplace_back(*variable);
      }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_EQ(posix_spawn(&pid, child.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return status;
  }

  fs::path marker() const { return folder_ / "callbacks.txt"; }
  std::vector<fs::path> files_but_marker() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path() != marker()) {
        files.push_back(entry.path());
      }
    }
    return files;
  }

  test_support::TemporaryFolder temporary_;
  // Bound to the member above, so temporary_ must stay declared first: members are initialised in
  // that order.
  const fs::path& folder_ = temporary_.path();
};

// Checks one dump of a crash by `signal_number` against the format and the crash.
void expect_sound_dump(const fs::path& dump_path, int signal_number, bool is_stack_overflow = false) {
  const std::string bytes = read_file(dump_path);
  MinidumpReader reader(bytes);
  ReadMinidump dump;
  // A fatal failure here leaves this helper but not the calling test.
  ASSERT_NO_THROW(dump = reader.read());
  EXPECT_NE(file_tool_says(dump_path).find("Mini DuMP crash report"), std::string::npos);

  EXPECT_EQ(dump.system.processor_architecture, mortem::kProcessorArchitectureAmd64);
  EXPECT_EQ(dump.system.platform_id, mortem::kPlatformIdLinux);
  EXPECT_EQ(dump.version_text.rfind("Linux ", 0), 0u) << dump.version_text;
  EXPECT_EQ(dump.exception.exception_record.exception_code, static_cast<std::uint32_t>(signal_number));

  ASSERT_EQ(dump.threads.size(), 1u);
  EXPECT_EQ(dump.threads[0].thread_id, dump.exception.thread_id);
  EXPECT_EQ(dump.threads[0].thread_context.rva, dump.exception.thread_context.rva);
  EXPECT_EQ(dump.context.context_flags, mortem::kContextAmd64Full);

  // The instruction pointer is in a mapped module, the child among them, and the stack
  // memory starts just below the stack pointer (after an overflow, the pointer is in the
  // guard gap below the stack, or at its lowest byte when the faulting push or call had not
  // yet moved it).
  EXPECT_TRUE(dump.holds(dump.context.rip)) << std::hex << dump.context.rip;
  bool has_child = false;
  for (const ReadModule& module : dump.modules) {
    has_child = has_child || module.name == MORTEM_CRASH_CHILD;
  }
  EXPECT_TRUE(has_child);
  ASSERT_EQ(dump.memory.size(), 1u);
  const mortem::MemoryDescriptor& stack = dump.memory[0];
  EXPECT_EQ(stack.start_of_memory_range, dump.threads[0].stack.start_of_memory_range);
  EXPECT_GT(stack.memory.data_size, 0u);
  if (is_stack_overflow) {
    // The dump cannot include the pointer's own surroundings when it has run below the stack, so
    // the memory must start at or above it.
    EXPECT_GE(stack.start_of_memory_range, dump.context.rsp);
  } else {
    EXPECT_LE(stack.start_of_memory_range, dump.context.rsp);
    EXPECT_GT(stack.start_of_memory_range + stack.memory.data_size, dump.context.rsp);
  }
  // Unreadable pages are dumped as zeros, so at least one other byte shows that real stack memory
  // was copied.
  EXPECT_NE(reader.memory_of(stack).find_first_not_of('\0'), std::string::npos);
}

}  // namespace

TEST_F(CrashFolder, EveryKindOfCrashLeavesOneDumpAndOneCallback) {
  // An exception leaving a noexcept function and a pure virtual call both end in abort, hence
  // SIGABRT for them.
  const struct {
    const char* how;
    int signal_number;
  } crashes[] = {
      {"segv", SIGSEGV},           {"bus", SIGBUS},        {"fpe", SIGFPE},           {"ill", SIGILL},
      {"abort", SIGABRT},          {"terminate", SIGABRT}, {"pure_virtual", SIGABRT}, {"segv_on_thread", SIGSEGV},
      {"stack_overflow", SIGSEGV},
  };
  for (const auto& c : crashes) {
    SCOPED_TRACE(c.how);
    const fs::path dump = folder_ / (std::string(c.how) + "_20240302_0905030042.dmp");
    const int status = run_child(c.how, dump);
    // The child must still die of the signal after the dump is written, rather than exit normally.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    // The marker is opened for appending, so a second callback would add a line and break this
    // equality.
    EXPECT_EQ(read_file(marker()), "first:" + dump.string() + "\n");
    ASSERT_EQ(files_but_marker(), std::vector<fs::path>{dump});
    expect_sound_dump(dump, c.signal_number, std::string(c.how) == "stack_overflow");
    // Both files go before the next crash, which expects to find just its own dump and callback
    // line.
    fs::remove(dump);
    fs::remove(marker());
  }
}

TEST_F(CrashFolder, FaultAddressIsRecorded) {
  const fs::path dump = folder_ / "crash.dmp";
  run_child("segv", dump);
  const ReadMinidump read = MinidumpReader(read_file(dump)).read();
  // The child writes to address 16 for this kind of crash.
  EXPECT_EQ(read.exception.exception_record.exception_address, 16u);
}

TEST_F(CrashFolder, FirstHandlerStaysInForce) {
  const fs::path first = folder_ / "first.dmp";
  const fs::path second = folder_ / "second.dmp";
  // The child crashes only if the second Dump_Create returned the first handle; otherwise it exits
  // with 3. The second path and callback must then leave no trace.
  const int status = run_child("second_create", first, second);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(read_file(marker()), "first:" + first.string() + "\n");
  EXPECT_EQ(files_but_marker(), std::vector<fs::path>{first});
}

TEST_F(CrashFolder, DeletedHandlerMakesWayForANewOne) {
  const fs::path later = folder_ / "later.dmp";
  // The child registers the last path first, with the second callback, and deletes that handle.
  // The handler created afterwards uses later.dmp and the first callback, so those alone may
  // appear.
  const int status = run_child("after_delete", later, folder_ / "earlier.dmp");
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(read_file(marker()), "first:" + later.string() + "\n");
  EXPECT_EQ(files_but_marker(), std::vector<fs::path>{later});
}

TEST_F(CrashFolder, ForeignHandleDeletesNothing) {
  const fs::path dump = folder_ / "crash.dmp";
  // The child passes Dump_Delete the address of an unrelated variable and then null, and the
  // handler already installed must survive both.
  const int status = run_child("foreign_delete", dump);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(read_file(marker()), "first:" + dump.string() + "\n");
  expect_sound_dump(dump, SIGSEGV);
}

TEST_F(CrashFolder, UnwritablePathStillCallsBack) {
  // The parent folder does not exist, and opening a file does not create it, so no dump can be
  // written. The callback is still expected, with the path that was asked for.
  const fs::path dump = folder_ / "no such folder" / "crash.dmp";
  const int status = run_child("unwritable", dump);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(read_file(marker()), "first:" + dump.string() + "\n");
  EXPECT_TRUE(files_but_marker().empty());
}

TEST_F(CrashFolder, BreakpointIsNoCrash) {
  const fs::path dump = folder_ / "crash.dmp";
  const int status = run_child("trap", dump);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
  // The int3 instruction raises SIGTRAP, which must end the child with neither a dump nor a
  // callback.
  EXPECT_EQ(WTERMSIG(status), SIGTRAP);
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_TRUE(files_but_marker().empty());
}
