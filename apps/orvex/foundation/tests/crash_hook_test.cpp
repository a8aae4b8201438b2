// The crash hook: old dumps go at install, a crash leaves exactly one dump, starts the report
// program with the dump path as its only argument and no signal blocked, and ends the process
// with 4.
#include "crash_hook.h"

#include <win/process.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CrashHook, DumpNameFromLocalTime) {
  EXPECT_EQ(CrashDumpName(2026, 3, 7, 9, 5, 2, 4), u"20260307_09050204.dmp");
  EXPECT_EQ(CrashDumpName(2026, 12, 31, 23, 59, 59, 999), u"20261231_235959999.dmp");
}

TEST(CrashHook, CrashLeavesOneDumpAndHandsItToTheReportProgram) {
  const fs::path folder = fs::temp_directory_path() / ("orvex-crash-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "info" / "kept.dmp");  // a folder of that name is no dump
  std::ofstream(folder / "info" / "20200101_00000000.dmp") << "old";
  std::ofstream(folder / "info" / "config.ini") << "[SettingInfo]\n";

  // The stand-in report program writes its argument count, arguments and blocked signals, the last
  // read by the shell itself: the shell blocks every signal while it starts a command.
  const fs::path marker = folder / "report.txt";
  const fs::path report = folder / "report program";
  std::ofstream(report)
      << "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$@\"\nwhile read -r key value; do\n"
      << "  [ \"$key\" = SigBlk: ] && printf '%s %s\\n' \"$key\" \"$value\"\ndone < /proc/$$/status\n} > '"
      << marker.string() << ".part'\nmv '" << marker.string() << ".part' '" << marker.string() << "'\n";
  fs::permissions(report, fs::perms::owner_all);

  setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0", 1);
  win::Process child = win::Process::start(ORVEX_CRASH_CHILD, {(folder / "info").string() + "/", report.string()});
  ASSERT_TRUE(child.is_started()) << child.error();
  EXPECT_EQ(child.wait(20000), 4);

  std::vector<fs::path> dumps;
  for (const auto& entry : fs::directory_iterator(folder / "info"))
    if (entry.path().extension() == ".dmp" && entry.is_regular_file()) dumps.push_back(entry.path());
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_GT(fs::file_size(dumps[0]), 0u);
  EXPECT_TRUE(fs::exists(folder / "info" / "config.ini"));
  EXPECT_TRUE(fs::is_directory(folder / "info" / "kept.dmp"));

  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // It blocks no signal, so that a signal can end it as any program.
  EXPECT_EQ(ReadFile(marker), "1\n" + dumps[0].string() + "\nSigBlk: 0000000000000000\n");
  fs::remove_all(folder);
}

}  // namespace
