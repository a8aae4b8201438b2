// The foundation's desktop calls reach xdg-open with one argument each.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

#include "file_functions.h"
#include "program_globals.h"
#include "system_functions.h"
#include "temp_home.h"

namespace {

// Runs the desktop calls against a script named xdg-open that stands first in PATH and logs each
// argument on its own line in brackets. SetUp installs the script, a test makes one call, and
// called() waits for the log, returns it and deletes it. Read the log after each call that starts
// the script, or the next called() may return the earlier call's text. TearDown restores PATH.
class DesktopCalls : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    std::filesystem::create_directories(root() / "bin");
    const std::string log = (root() / "called").string();
    // The log is written under another name and then renamed, so called() cannot see it half
    // written.
    write_file(root() / "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> '" + log +
                                            ".tmp'\nmv '" + log + ".tmp' '" + log + "'\n");
    ::chmod((root() / "bin/xdg-open").c_str(), 0755);
    saved_path_ = std::getenv("PATH");
    ::setenv("PATH", ((root() / "bin").string() + ":" + saved_path_).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    TempHome::TearDown();
  }
  std::string called() {
    // Waits at most 500 times 10 ms, about 5 seconds, because the script may still be running when
    // the call returns.
    for (int i = 0; i < 500 && !std::filesystem::exists(root() / "called"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string text = read_file(root() / "called");
    std::filesystem::remove(root() / "called");
    return text;
  }
  std::string saved_path_;
};

TEST_F(DesktopCalls, FoldersFilesAndHelpPages) {
  // The quotes, spaces and $(x) would be split or replaced if the path went through a shell
  // unquoted.
  const std::string folder = (root() / "my \"scans\" $(x)").string();
  OpenFolder(win::utf8_to_utf16(folder));
  EXPECT_EQ(called(), "[" + folder + "]\n");
  ShowFileInExplorer(win::utf8_to_utf16(folder + "/page 1.jpg"));
  // For a file, its folder is what gets opened.
  EXPECT_EQ(called(), "[" + folder + "]\n");

  g_deviceId = u"KW 1&x=2";
  EXPECT_EQ(OpenOnlineHelp(2), 0);
  // In the serial number the space becomes +, & becomes %26 and = becomes %3D, so it stays one
  // value of the query.
  EXPECT_EQ(called(), "[https://support.orvex.invalid/support?sn=KW+1%26x%3D2&type=video]\n");
  OpenOnlineHelp(4);
  EXPECT_EQ(called(), "[https://support.orvex.invalid/support?sn=KW+1%26x%3D2&type=]\n");
  EXPECT_EQ(OnlineHelpLink(3), u"https://support.orvex.invalid/support?sn=KW+1%26x%3D2&type=manual");
  g_deviceId.clear();
}

TEST_F(DesktopCalls, AHelpPageNothingCanOpenIsReported) {
  // xdg-open fails at once where no browser is installed.
  write_file(root() / "bin/xdg-open", "#!/bin/sh\nexit 3\n");
  EXPECT_EQ(OpenOnlineHelp(3), -1);
}

}  // namespace
