// What the window tests of every batch tool share: a folder of pages in the page list, the
// answers of the message box, opening and clicking.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <test_support/temporary_folder.h>

#include "batch/batch_dialog.h"
#include "batch_fixtures.h"
#include "window_test_support.h"

namespace batch_test {

inline constexpr DWORD kModelessStyle = 0x80000000 | 0x10000000 | 0x00080000;

class BatchWindowTest : public ::testing::Test {
 protected:
  ~BatchWindowTest() override;

  BatchToolHooks MakeHooks();
  // Makes the pages (names in order) and puts them in the page list, all ticked.
  std::vector<std::filesystem::path> MakePages(const std::vector<std::pair<std::string, PageKind>>& pages,
                                               int quality = 0, int width = 400, int height = 300);
  template <class Window>
  void Open(Window& window, const QString& title) {
    ASSERT_NE(window.Create(nullptr, title, kModelessStyle, 256), nullptr) << window.GetSkinError().toStdString();
    window.CenterWindow();
    ASSERT_TRUE(startup_test::WaitUntil([&] { return window.initialised; }));
  }
  // count colour pages "p100.jpg", "p101.jpg" ... for the runs that are stopped midway.
  static std::vector<std::pair<std::string, PageKind>> ManyPages(int count);
  // How a run is stopped midway and what it is expected to leave.
  struct StopPlan {
    StopPlan(int done, QString shot) : doneBefore(done), screenshot(std::move(shot)) {}
    int doneBefore;  // pages done when the system close comes
    QString screenshot;
    QString start = QStringLiteral("ScanCheckButton");
    QString progress = QStringLiteral("MProgress");
    QString prefix;                 // the progress label's text before the numbers
    std::size_t shares = 1;         // page i runs in share i mod shares, each share in order
    std::set<std::size_t> failing;  // pages that stay as they were
  };
  // Starts the window's run, closes it by the system command once plan.doneBefore pages are done
  // and checks what the stop left: result 2, in each share a run of pages from its first one
  // rewritten whole, the pages after them byte-identical, and no temporary file.
  template <class Window>
  void StopMidway(Window& window, const std::vector<std::filesystem::path>& files, const StopPlan& plan) {
    const std::vector<std::string> before = Md5s(files);
    const std::vector<std::string> entries = StrayFiles(pages.path(), {});
    dui::CPaintManagerUI& pm = window.GetPaintManager();
    Click(pm, plan.start);
    // "3 / 40" in "MProgress", the prefix and "3/40" in the standard window's label; several
    // pages may finish between two looks.
    ASSERT_TRUE(startup_test::WaitUntil(
        [&] {
          const QString text = Text(pm, plan.progress);
          return text.startsWith(plan.prefix) &&
                 text.mid(plan.prefix.size()).section(u'/', 0, 0).trimmed().toInt() >= plan.doneBefore;
        },
        60000));
    startup_test::SaveScreenshot(pm, plan.screenshot, QStringLiteral("batch"));
    SystemClose(window.GetHWND());
    ASSERT_TRUE(startup_test::WaitUntil([&] { return window.closed != -1; }, 60000));
    EXPECT_EQ(window.closed, 2);
    EXPECT_TRUE(window.PagesChanged()) << "the opener reloads after a stop";
    ExpectStoppedRunLeftPagesWhole(files, before, entries, plan);
  }
  static std::vector<std::string> Md5s(const std::vector<std::filesystem::path>& files);
  void ExpectStoppedRunLeftPagesWhole(const std::vector<std::filesystem::path>& files,
                                      const std::vector<std::string>& before, const std::vector<std::string>& entries,
                                      const StopPlan& plan);
  static void SystemClose(HWND window);
  static void Click(dui::CPaintManagerUI& pm, const QString& name);
  // Types text into a field and leaves it.
  static void Type(dui::CPaintManagerUI& pm, const QString& name, const QString& text);
  static QString Text(dui::CPaintManagerUI& pm, const QString& name);
  static bool Enabled(dui::CPaintManagerUI& pm, const QString& name);
  static bool Visible(dui::CPaintManagerUI& pm, const QString& name);

  test_support::TemporaryFolder pages, output;
  StandInPageList list;
  std::u16string chosen = output.path().u16string();
  int answer = 1;
  std::vector<QString> asked;
};

}  // namespace batch_test
