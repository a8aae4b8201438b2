// "Open location" on a private session bus: the shown page's file reaches a file manager's
// ShowItems as a URI that names exactly that file; without a file manager, xdg-open gets the
// folder as its only argument.
#include <win/process.h>
#include <win/text.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <app_paths.h>
#include <file_problems.h>

#include "main_window_fixture.h"
#include "test_support/files.h"

namespace main_window_test {
namespace {

namespace fs = std::filesystem;

// Claims the file manager's name, writes each ShowItems call (the URI and the path it names)
// to the log by rename, and says when it is ready.
constexpr const char* kFileManager = R"(import os, sys, urllib.parse
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
log, ready = sys.argv[1], sys.argv[2]
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        with open(log + ".tmp", "w", encoding="utf-8") as out:
            for uri in uris:
                parts = urllib.parse.urlsplit(uri)
                out.write(uri + "\n" + parts.scheme + "\n" + urllib.parse.unquote(parts.path) + "\n")
        os.rename(log + ".tmp", log)
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
FileManager(bus, "/org/freedesktop/FileManager1")
open(ready, "w").close()
GLib.MainLoop().run()
)";

std::vector<std::string> LinesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class OpenLocationTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "needs a private session bus";
    fs::create_directories(root_ / "bin");
    xdg_open_log_ = root_ / "xdg-open.log";
    test_support::write_file(root_ / "bin" / "xdg-open",
                             "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + xdg_open_log_.string() +
                                 ".tmp'\nmv '" + xdg_open_log_.string() + ".tmp' '" + xdg_open_log_.string() + "'\n");
    ::chmod((root_ / "bin" / "xdg-open").c_str(), 0755);
    path_ = std::getenv("PATH");
    ::setenv("PATH", ((root_ / "bin").string() + ":" + path_).c_str(), 1);
  }
  void TearDown() override {
    if (!path_.empty()) ::setenv("PATH", path_.c_str(), 1);
    if (file_manager_.is_started()) file_manager_.terminate();
    MainWindowTest::TearDown();
  }

  void StartFileManager() {
    test_support::write_file(root_ / "file_manager.py", kFileManager);
    file_manager_ = win::Process::start(
        "/usr/bin/python3",
        {(root_ / "file_manager.py").string(), (root_ / "shown.log").string(), (root_ / "ready").string()});
    ASSERT_TRUE(file_manager_.is_started()) << file_manager_.error();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "ready") || !file_manager_.is_running(); }, 30000));
    ASSERT_TRUE(fs::exists(root_ / "ready")) << "the stand-in file manager did not start";
  }

  // A page whose name holds spaces, quotes, a semicolon and letters outside ASCII.
  std::u16string ShowAwkwardPage() {
    const std::u16string page = Jpeg("Seite \"Ü\" 'a'; näher 页.jpg", 400, 300);
    ImportAndWait({page});
    return window_->GetPageFiles().at(0);
  }

  fs::path xdg_open_log_;
  std::string path_;
  win::Process file_manager_;
};

TEST_F(OpenLocationTest, AFileManagerIsAskedToShowTheExactFile) {
  StartFileManager();
  Open();
  const std::string file = win::utf16_to_utf8(ShowAwkwardPage());
  NotifyControl(u"OpenLocalPostion", "click");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(root_ / "shown.log"); }, 10000));
  const std::vector<std::string> shown = LinesOf(root_ / "shown.log");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].find_first_of(" \""), std::string::npos) << shown[0];
  EXPECT_EQ(shown[1], "file");
  EXPECT_EQ(shown[2], file);
  EXPECT_FALSE(fs::exists(xdg_open_log_));
}

TEST_F(OpenLocationTest, WithoutAFileManagerXdgOpenGetsTheFolder) {
  Open();
  const std::string file = win::utf16_to_utf8(ShowAwkwardPage());
  NotifyControl(u"OpenLocalPostion", "click");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(xdg_open_log_); }, 10000));
  EXPECT_EQ(LinesOf(xdg_open_log_), std::vector<std::string>{fs::path(file).parent_path().string()});
}

// With nothing to open it (xdg-open says so), "Storage folder" tells which folder or page could
// not be shown, without a page and with one.
TEST_F(OpenLocationTest, NothingToOpenTheFolderWithIsTold) {
  test_support::write_file(root_ / "bin" / "xdg-open", "#!/bin/sh\nexit 3\n");
  Open();
  NotifyControl(u"OpenLocalPostion", "click");
  ASSERT_EQ(prompts_.questions.size(), 1u);
  EXPECT_EQ(prompts_.questions[0], NothingOpenedText(g_appPaths.scanSaveFolder));
  EXPECT_TRUE(prompts_.questions[0].startsWith(QStringLiteral("无法打开：\n")));

  ImportAndWait({Jpeg("page.jpg", 400, 300)});
  const std::u16string page = window_->GetPageFiles().at(0);
  prompts_.questions.clear();
  NotifyControl(u"OpenLocalPostion", "click");
  EXPECT_EQ(prompts_.questions, std::vector<QString>{NothingOpenedText(page)});
}

}  // namespace
}  // namespace main_window_test
