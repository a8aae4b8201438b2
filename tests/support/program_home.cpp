// The main program's private home for a test.
#include <test_support/program_home.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

// Points this process's environment at folders under root, and info and todays_log derive their
// paths from the same root_. The two XDG variables are unset because a value inherited from the
// user would take precedence over the defaults under HOME.
ProgramHome::ProgramHome(std::filesystem::path root) : root_(std::move(root)) {
  setenv("HOME", (root_ / "home").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::create_directories(root_ / "runtime");
  // The XDG rules require a runtime folder that only its owner can access.
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

std::filesystem::path ProgramHome::info() const { return root_ / "home" / ".local" / "share" / "OrvexInfo"; }

std::filesystem::path ProgramHome::todays_log() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Month and day are not zero-padded: tm_mon 2 and tm_mday 5 end the name in "-3-5.log".
  return info() / "QJ_log" /
         (std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
          std::to_string(local.tm_mday) + ".log");
}

}  // namespace test_support
