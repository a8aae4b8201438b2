// The PNG export window driven with a stand-in page list: names, the folder refusal, the
// overwrite question, failures shown in the status line, and the closing codes.
#include "export/png_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include "export/export_names.h"
#include "export_fixtures.h"
#include "export_window_test.h"
#include "observed_window.h"
#include "foundation/program_messages.h"
#include "window_test_support.h"

namespace {

using startup_test::WaitUntil;

TEST(ExportNames, TitlesMadeUniqueWithinOneExport) {
  const std::vector<std::u16string> sources = {u"/p/one/a.jpg", u"/p/two/a.jpg", u"/p/b.jpeg", u"/p/three/a.jpg",
                                               u"/p/a_2.jpg"};
  const auto targets = OutputPathsByTitle(sources, "/out", ".png");
  // A repeated title gets the next free number. The second a takes a_2, so the page really titled
  // a_2 has to become a_2_2.
  const std::vector<std::filesystem::path> expected = {"/out/a.png", "/out/a_2.png", "/out/b.png", "/out/a_3.png",
                                                       "/out/a_2_2.png"};
  EXPECT_EQ(targets, expected);
}

class PngWindow : public ExportWindowTest {
 protected:
  void Open() { OpenWindow(window, QStringLiteral("生成PNG")); }
  void Start() { Click(window.GetPaintManager(), u"ButtonOK"); }
  QString Text(const char16_t* name) { return ExportWindowTest::Text(window.GetPaintManager(), name); }

  // The list and the hooks' state belong to the base fixture, so they exist before this window and
  // outlive it.
  ObservedWindow<CPNGWindow> window{QStringLiteral("PNGDialog.xml"), &list, MakeHooks()};
};

TEST_F(PngWindow, TickedPagesBecomePngFilesOfTheSamePixels) {
  int hook_messages = 0;
  // Stands in for the window that owns the page list and counts the two messages it is sent around
  // the folder chooser.
  list.window = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kMsgRemoveKeyboardHook || message == kMsgInstallKeyboardHook) ++hook_messages;
    return 0;
  });
  list.ticked = {Page("a.jpg"), Page("b.jpg"), Page("c.jpg")};
  Open();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 10000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Text(u"MProgress"), QStringLiteral("3 / 3"));
  for (const char* title : {"a", "b", "c"}) {
    const std::filesystem::path png = output.path() / (std::string(title) + ".png");
    EXPECT_EQ(export_test::run("identify -format '%m' " + export_test::quoted(png)), "PNG") << title;
    // Read unchanged, an added alpha channel or another depth would show up here; the default
    // would convert it away.
    const cv::Mat written = cv::imread(png.string(), cv::IMREAD_UNCHANGED);
    const cv::Mat source = cv::imread((pages.path() / (std::string(title) + ".jpg")).string(), cv::IMREAD_COLOR);
    ASSERT_EQ(written.size(), source.size());
    // The largest difference of any channel is 0: PNG loses nothing, so the file must equal the
    // decoded JPEG.
    EXPECT_EQ(cv::norm(written, source, cv::NORM_INF), 0) << title;
  }
  // The messages may still be on their way when the window closes. The result is not looked at, as
  // the next line reports a wrong count.
  WaitUntil([&] { return hook_messages == 2; }, 1000);
  EXPECT_EQ(hook_messages, 2) << "1385 before the folder chooser, 1386 after it";
  win::destroy_window(list.window);
}

TEST_F(PngWindow, NothingTickedShowsTheRedStatus) {
  // Something is ticked, but it is not a picture, so the window must treat it like an empty
  // choice.
  list.ticked = {(pages.path() / "notes.txt").u16string()};
  Open();
  Start();
  EXPECT_EQ(Text(u"Status"), QStringLiteral("请先在右侧列表中选取目标文件！"));
  auto* status = dui::FindControlAs<dui::CLabelUI>(window.GetPaintManager(), u"Status");
  EXPECT_TRUE(status->IsVisible());
  EXPECT_EQ(window.closed, -1);
  startup_test::SaveScreenshot(window.GetPaintManager(), QStringLiteral("png_window"), QStringLiteral("export"));
}

TEST_F(PngWindow, TheFirstPagesFolderIsRefused) {
  list.ticked = {Page("a.jpg")};
  // The path ends in "/./", so it names the pages' folder but differs from it as text; comparing
  // strings would let it through.
  chosen = (pages.path() / "." / "").u16string();
  Open();
  Start();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("存储位置不允许与当前文件相同！"));
  EXPECT_FALSE(std::filesystem::exists(pages.path() / "a.png"));
  EXPECT_EQ(window.closed, -1);
}

TEST_F(PngWindow, AnExistingTargetBringsTheQuestion) {
  list.ticked = {Page("a.jpg")};
  const std::filesystem::path existing = output.path() / "a.png";
  std::ofstream(existing) << "old";
  // The hook reads this field when it is called, so changing it between two clicks changes the
  // reply within the same window: 2 keeps the file, 1 overwrites it.
  answer = 2;
  Open();
  Start();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("该文件夹下存在同名文件，是否覆盖？"));
  EXPECT_EQ(std::filesystem::file_size(existing), 3u) << "kept";
  answer = 1;
  Start();
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 10000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_GT(std::filesystem::file_size(existing), 3u);
}

TEST_F(PngWindow, FailedFilesAreReportedAndTheWindowStaysOpen) {
  list.ticked = {Page("one/a.jpg"), Page("two/b.jpg")};
  // A folder that is not empty takes the place of b.png, so a file can't be put there, whatever
  // rights the test runs with.
  std::filesystem::create_directories(output.path() / "b.png" / "in the way");
  Open();
  Start();
  // The failure text starts with the number of failed files, here 1, and names the first one.
  ASSERT_TRUE(WaitUntil([&] { return Text(u"Status").startsWith(u'1'); }, 10000));
  EXPECT_EQ(Text(u"Status"), QStringLiteral("1 个文件未能生成，首个：b.png"));
  EXPECT_EQ(window.closed, -1) << "no success for a failure";
  EXPECT_TRUE(dui::FindControlAs<dui::CControlUI>(window.GetPaintManager(), u"ButtonOK")->IsEnabled());
  EXPECT_TRUE(std::filesystem::exists(output.path() / "a.png"));
}

TEST_F(PngWindow, NoFolderChosenClosesWithTwo) {
  list.ticked = {Page("a.jpg")};
  // The hook answers 0 for an empty folder, as a cancelled chooser does.
  chosen.clear();
  Open();
  Start();
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 2000));
  EXPECT_EQ(window.closed, 2);
}

}  // namespace
