// What the window tests of every batch tool share: a folder of pages in the page list, the
// answers of the message box, opening and clicking.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
  // Starts the window's run (ScanCheckButton), closes it by the system command once doneBefore
  // pages are done and checks what the stop left: result 2, a run of pages from the first one
  // rewritten whole, the pages after them byte-identical and no temporary file.
  template <class Window>
  void StopMidway(Window& window, const std::vector<std::filesystem::path>& files, int doneBefore,
                  const QString& screenshot) {
    const std::vector<std::string> before = Md5s(files);
    const std::vector<std::string> entries = StrayFiles(pages.path(), {});
    dui::CPaintManagerUI& pm = window.GetPaintManager();
    Click(pm, QStringLiteral("ScanCheckButton"));
    const QString label = QString::number(doneBefore) + u' ';
    ASSERT_TRUE(
        startup_test::WaitUntil([&] { return Text(pm, QStringLiteral("MProgress")).startsWith(label); }, 60000));
    startup_test::SaveScreenshot(pm, screenshot, QStringLiteral("batch"));
    SystemClose(window.GetHWND());
    ASSERT_TRUE(startup_test::WaitUntil([&] { return window.closed != -1; }, 60000));
    EXPECT_EQ(window.closed, 2);
    EXPECT_TRUE(window.PagesChanged()) << "the opener reloads after a stop";
    ExpectStoppedRunLeftPagesWhole(files, before, entries, static_cast<std::size_t>(doneBefore));
  }
  static std::vector<std::string> Md5s(const std::vector<std::filesystem::path>& files);
  void ExpectStoppedRunLeftPagesWhole(const std::vector<std::filesystem::path>& files,
                                      const std::vector<std::string>& before, const std::vector<std::string>& entries,
                                      std::size_t leastChanged);
  static void SystemClose(HWND window);
  static void Click(dui::CPaintManagerUI& pm, const QString& name);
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
