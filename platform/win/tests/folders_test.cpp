// The XDG and user-dirs folders, the program folder, and the runtime folder with its fallbacks and errors.
#include <win/folders.h>

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>

#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// The folder lookups are checked against environment variables that most tests set through scoped
// objects, with temporary folders standing in for the real configuration and runtime locations.
// The expected paths cover the configured value, the default and, for the runtime folder,
// permissions and errors. Values change between calls within one process, so the lookups must read
// the environment and files afresh.
TEST(Folders, DataHomeFollowsXdgWithTheDefaultWhenUnsetOrRelative) {
  ScopedEnvironment home("HOME", "/home/reader");
  {
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(win::data_home_folder(), fs::path("/srv/data"));
  }
  {
    ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(win::data_home_folder(), fs::path("/home/reader/.local/share"));
  }
  {
    // The XDG specification has relative paths ignored, so the default under HOME applies.
    ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(win::data_home_folder(), fs::path("/home/reader/.local/share"));
  }
}

TEST(Folders, DocumentsComesFromUserDirsWithHomeExpanded) {
  test_support::TemporaryFolder config;
  ScopedEnvironment home("HOME", "/home/reader");
  ScopedEnvironment config_home("XDG_CONFIG_HOME", config.path().string());
  // The configuration folder is still empty, so the default name under HOME is expected.
  EXPECT_EQ(win::documents_folder(), fs::path("/home/reader/Documents"));

  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next lookup. The wanted entry comes after a comment and another key, which the parser must
  // pass over.
  std::ofstream(config.path() / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                  << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(win::documents_folder(), fs::path("/home/reader/Dokumente"));
}

TEST(Folders, ProgramFolderHoldsTheRunningExecutable) {
  const fs::path folder = win::program_folder();
  EXPECT_TRUE(fs::exists(folder / "orvex_win_tests"));
}

TEST(RuntimeFolder, IsMadePrivateUnderXdgRuntimeDir) {
  test_support::TemporaryFolder base;
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", base.path().string());
  fs::create_directory(base.path() / "tavo-orvex");
  // The folder starts out readable by others, so the test proves that an existing folder is
  // tightened and not only a new one. An explicit chmod makes the mode independent of the umask.
  chmod((base.path() / "tavo-orvex").c_str(), 0755);

  const fs::path folder = win::runtime_folder();
  EXPECT_EQ(folder, base.path() / "tavo-orvex");
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(RuntimeFolder, FallsBackToTmpNamedByUserId) {
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(win::runtime_folder(), fs::path("/tmp") / ("tavo-orvex-" + std::to_string(getuid())));
}

TEST(RuntimeFolder, ReportsAClearErrorWhenItCannotBeUsed) {
  test_support::TemporaryFolder base;
  std::ofstream(base.path() / "tavo-orvex") << "a file where the folder should be";
  // The first base cannot be created in /proc; the second holds a regular file under the folder's
  // name.
  const std::pair<std::string, std::string> cases[] = {
      {"/proc/no-such-folder", "cannot be created"},
      {base.path().string(), "is not a directory"},
  };
  for (const auto& [runtime_dir, message] : cases) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", runtime_dir);
    try {
      win::runtime_folder();
      // Reached only when nothing was thrown; it records the failure and lets the remaining case
      // run.
      ADD_FAILURE() << runtime_dir;
    } catch (const std::system_error& failure) {
      // Only a part is compared, because what() of a system_error also carries the system's own
      // error text.
      EXPECT_NE(std::string(failure.what()).find(message), std::string::npos) << failure.what();
    }
  }
}

}  // namespace
