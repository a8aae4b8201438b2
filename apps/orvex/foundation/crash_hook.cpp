// Crash hook: old dumps removed, this run's dump path chosen, and the hand-off to the report program.
#include "crash_hook.h"

#include <mortem/mortem.h>
#include <win/clock.h>
#include <win/folders.h>
#include <win/text.h>

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

// Everything the callback needs is made here at install time: the crashed thread may hold
// the allocator's lock, so the callback itself allocates nothing.
struct ReportLaunch {
  std::string program;
  std::string dump_path;
  std::vector<char*> argv;
  // The callback runs on the dump handler's thread, which blocks every signal: started with that
  // mask, the report program could not be ended by a signal, not even by the session's end.
  posix_spawnattr_t attributes;
  bool has_attributes = false;
};
ReportLaunch g_launch;

void prepare_spawn_attributes(ReportLaunch& launch) {
  if (launch.has_attributes || posix_spawnattr_init(&launch.attributes) != 0) return;
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&launch.attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&launch.attributes, &defaults);
  posix_spawnattr_setflags(&launch.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  launch.has_attributes = true;
}

void remove_old_dumps(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".dmp" && !entry.is_directory(error)) std::filesystem::remove(entry.path(), error);
  }
}

}  // namespace

std::u16string CrashDumpName(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  char stamp[1024];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d%02d", year, month, day, hour, minute, second,
                millisecond);
  return win::utf8_to_utf16(stamp) + u".dmp";
}

void InstallCrashDump(const std::u16string& infoFolder) {
  InstallCrashDump(infoFolder, win::program_folder() / "Errvane");
}

void InstallCrashDump(const std::u16string& infoFolder, const std::filesystem::path& reportProgram) {
  const std::filesystem::path folder(win::utf16_to_utf8(infoFolder));
  remove_old_dumps(folder);
  const win::LocalTime now = win::local_time();
  const std::u16string dumpPath =
      infoFolder + CrashDumpName(now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
  g_launch.program = reportProgram.string();
  g_launch.dump_path = win::utf16_to_utf8(dumpPath);
  g_launch.argv = {g_launch.program.data(), g_launch.dump_path.data(), nullptr};
  prepare_spawn_attributes(g_launch);
  // The handle lives as long as the process.
  Dump_Create(dumpPath.c_str(), OnCrash);
}

void OnCrash(const char16_t*) {
  pid_t child = 0;
  if (!g_launch.argv.empty()) {
    posix_spawn(&child, g_launch.argv[0], nullptr, g_launch.has_attributes ? &g_launch.attributes : nullptr,
                g_launch.argv.data(), environ);
  }
  _exit(4);
}
