// The BMP window: copies of the right size and depth, the folder refusal, distinct names for one
// title, the overwrite question and failures named in the box.
#include "batch/bmp_window.h"

#include <fstream>

#include <opencv2/imgcodecs.hpp>

#include "batch_window_test_base.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// Runs the BMP window against generated pages and a temporary output folder, then checks the
// files, the texts it asked and its close code. Each test makes pages, opens the window, clicks
// ButtonOK and either waits for closed to leave -1 or checks that the window stayed open. The page
// list and hook answers belong to the base class, so they exist before window is built and outlive
// it.
class BmpWindow : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  ObservedWindow<CBMPWindow> window{QStringLiteral("BMPDialog.xml"), &list, MakeHooks()};
};

TEST_F(BmpWindow, TickedPagesBecomeColourBitmapsOfTheirSize) {
  MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kGrey}, {"one/c.jpg", PageKind::kExifFirst}});
  Open(window, QStringLiteral("生成BMP"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("bmp_idle"), QStringLiteral("batch"));
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_TRUE(asked.empty());
  for (const char* title : {"a", "b", "c"}) {
    const std::filesystem::path bmp = output.path() / (std::string(title) + ".bmp");
    // The format has no newline, so the text compares exactly; 8 is the depth per channel.
    EXPECT_EQ(Shell("identify -format '%m %w %h %z' " + Quoted(bmp)), "BMP3 400 300 8") << title;
    // IMREAD_UNCHANGED matters: the default would turn a one-channel file into three and hide a
    // grey bitmap made from b.
    EXPECT_EQ(cv::imread(bmp.string(), cv::IMREAD_UNCHANGED).channels(), 3) << title;
  }
}

TEST_F(BmpWindow, TheFirstPagesFolderIsRefusedWhateverItsSpelling) {
  MakePages({{"a.jpg", PageKind::kColour}});
  // The same folder written with a dot and an ending separator, so comparing the texts would not
  // find it equal.
  chosen = (pages.path() / "." / "").u16string();
  Open(window, QStringLiteral("生成BMP"));
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("存储位置不允许与当前文件相同！"));
  EXPECT_FALSE(std::filesystem::exists(pages.path() / "a.bmp"));
  EXPECT_EQ(window.closed, -1);
}

TEST_F(BmpWindow, AFolderThatDiffersOnlyInLetterCaseIsAnotherFolder) {
  MakePages({{"case/a.jpg", PageKind::kColour}});
  // Needs a file system that tells letter case apart; elsewhere this would be the page's own
  // folder.
  const std::filesystem::path upper = pages.path() / "CASE";
  std::filesystem::create_directories(upper);
  chosen = upper.u16string();
  Open(window, QStringLiteral("生成BMP"));
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(std::filesystem::exists(upper / "a.bmp"));
}

TEST_F(BmpWindow, TwoPagesOfOneTitleGetTwoFilesAndExistingOnesAreAskedAbout) {
  MakePages({{"one/a.jpg", PageKind::kColour}, {"two/a.jpg", PageKind::kGrey}});
  std::ofstream(output.path() / "a.bmp") << "old";
  // 2 declines: the 3 bytes of "old" stay and the window remains open, so it can be clicked again
  // with answer 1.
  answer = 2;
  Open(window, QStringLiteral("生成BMP"));
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("该文件夹下存在同名文件，是否覆盖？"));
  EXPECT_EQ(std::filesystem::file_size(output.path() / "a.bmp"), 3u) << "kept";
  answer = 1;
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  // One question from each click, although the second run writes two files.
  EXPECT_EQ(asked.size(), 2u) << "one question a run";
  EXPECT_GT(std::filesystem::file_size(output.path() / "a.bmp"), 3u);
  EXPECT_TRUE(std::filesystem::exists(output.path() / "a_2.bmp"));
}

TEST_F(BmpWindow, NoFolderChosenClosesWithTwo) {
  MakePages({{"a.jpg", PageKind::kColour}});
  chosen.clear();
  Open(window, QStringLiteral("生成BMP"));
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 2000));
  EXPECT_EQ(window.closed, 2);
}

TEST_F(BmpWindow, AnUnreadablePageIsNamedInTheFailureBox) {
  MakePages({{"a.jpg", PageKind::kColour}, {"cut.jpg", PageKind::kTruncated}});
  Open(window, QStringLiteral("生成BMP"));
  Click(Pm(), QStringLiteral("ButtonOK"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg: 图片文件不完整。"));
  // One failure does not hold up the other page: a.bmp is written and only cut.jpg is named.
  EXPECT_FALSE(std::filesystem::exists(output.path() / "cut.bmp"));
  EXPECT_TRUE(std::filesystem::exists(output.path() / "a.bmp"));
}

}  // namespace
}  // namespace batch_test
