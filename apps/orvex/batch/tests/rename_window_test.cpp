// The rename window: the example follows the fields, copies byte-identical under their numbers,
// the prefix refusal, a source in the destination refused, the overwrite question and a close
// midway leaving whole copies only.
#include "batch/rename_window.h"

#include <fstream>

#include "batch_window_test_base.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// The tests work the window through its named controls and then inspect the output folder.
// Clicking the check button first runs the checks, whose messages are collected in asked and
// answered with answer; the copying then goes on while the test waits for closed to leave -1. It
// ends as 1 after a full run and 2 after a close. The global g_renameCopyCount tells how many
// copies are finished, and the tests compare it with the files found.
class RenameWindow : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  QString Text(const char* name) { return Pm().FindControl(QString::fromLatin1(name))->GetText(); }
  void Type(const char* name, const QString& text) {
    dui::CControlUI* field = Pm().FindControl(QString::fromLatin1(name));
    field->SetText(text);
    // The notification is sent by hand with the field as its sender. Tests read the example right
    // after it, so the window must have updated it within this call.
    Pm().SendNotify(field, QString::fromLatin1(dui::DUI_MSGTYPE_TEXTCHANGED));
  }
  ObservedWindow<CRenameWindow> window{QStringLiteral("RenameDialog.xml"), &list, MakeHooks()};
};

TEST_F(RenameWindow, CopiesAreNumberedAndByteIdentical) {
  const std::vector<std::filesystem::path> sources =
      MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kGrey}, {"c.jpg", PageKind::kColour}});
  Open(window, QStringLiteral("批量重命名"));
  EXPECT_EQ(Text("Rename_pic_lable"), QStringLiteral("00001.jpg , 00002.jpg..."));
  Type("Rename_Name", QStringLiteral("Scan"));
  Type("Rename_Start", QStringLiteral("9"));
  EXPECT_EQ(Text("Rename_pic_lable"), QStringLiteral("Scan00009.jpg , Scan00010.jpg..."));
  Type("Rename_Step", QStringLiteral("0"));
  // A step of 0 would give every copy the same number, so the field is put back to 1.
  EXPECT_EQ(Text("Rename_Step"), QStringLiteral("1"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("rename_idle"), QStringLiteral("batch"));
  // Started at -1, so the 3 below also shows that the run sets the count back before counting;
  // otherwise it would end at 2.
  g_renameCopyCount = -1;
  Click(Pm(), QStringLiteral("RenameCheckButton"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(g_renameCopyCount.load(), 3);
  const char* names[] = {"Scan00009.jpg", "Scan00010.jpg", "Scan00011.jpg"};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // cmp fails on the first difference, and the echo after && then does not run, so "same"
    // appears only for identical files.
    EXPECT_EQ(Shell("cmp " + Quoted(sources[i]) + " " + Quoted(output.path() / names[i]) + " && echo same"), "same\n")
        << names[i];
  }
  EXPECT_TRUE(StrayFiles(output.path(), {names[0], names[1], names[2]}).empty());
}

TEST_F(RenameWindow, PrefixSourceFolderAndOverwriteAreChecked) {
  // The pages lie in two folders, which the check of the destination below depends on.
  MakePages({{"a.jpg", PageKind::kColour}, {"sub/b.jpg", PageKind::kColour}});
  Open(window, QStringLiteral("批量重命名"));
  for (const QString& prefix : {QStringLiteral("Scan1"), QStringLiteral("Scan "), QStringLiteral("a/b")}) {
    Type("Rename_Name", prefix);
    Click(Pm(), QStringLiteral("RenameCheckButton"));
    // Stops here if nothing was asked, because back() on an empty list is undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), QStringLiteral("前缀最长40个字符，可以为空，不能以数字或空格结尾！"))
        << prefix.toStdString();
  }
  Type("Rename_Name", QStringLiteral("Scan"));
  // The second page's folder: the first page's own folder is not the only one refused.
  chosen = (pages.path() / "sub").u16string();
  Click(Pm(), QStringLiteral("RenameCheckButton"));
  EXPECT_EQ(asked.back(), QStringLiteral("存储位置不允许与当前文件相同！"));
  EXPECT_FALSE(std::filesystem::exists(pages.path() / "sub" / "Scan00001.jpg"));

  chosen = output.path().u16string();
  // The number 2 belongs to the second page, so the first copy has no conflict of its own.
  std::ofstream(output.path() / "Scan00002.jpg") << "old";
  answer = 2;
  const std::size_t questions = asked.size();
  Click(Pm(), QStringLiteral("RenameCheckButton"));
  ASSERT_EQ(asked.size(), questions + 1);
  EXPECT_EQ(asked.back(), QStringLiteral("该文件夹下存在同名文件，是否覆盖？"));
  // The first name was free and still is: the question comes before any copy is made, and
  // declining it stops the whole batch.
  EXPECT_FALSE(std::filesystem::exists(output.path() / "Scan00001.jpg"));
  // Still the three bytes of "old", so the existing file was not touched.
  EXPECT_EQ(std::filesystem::file_size(output.path() / "Scan00002.jpg"), 3u);
  // Declining leaves the window open, which lets the second click below try again with the other
  // answer.
  EXPECT_EQ(window.closed, -1);
  answer = 1;
  Click(Pm(), QStringLiteral("RenameCheckButton"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  // A real page is larger than the three bytes it replaces.
  EXPECT_GT(std::filesystem::file_size(output.path() / "Scan00002.jpg"), 3u);
}

TEST_F(RenameWindow, CloseMidwayLeavesOnlyWholeCopies) {
  // Many large pages, so that copies are still outstanding when the close button is clicked.
  const std::vector<std::filesystem::path> sources = MakePages(ManyPages(60), 0, 1600, 1200);
  Open(window, QStringLiteral("批量重命名"));
  Click(Pm(), QStringLiteral("RenameCheckButton"));
  ASSERT_TRUE(WaitUntil([&] { return g_renameCopyCount.load() >= 1; }, 20000));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("rename_running"), QStringLiteral("batch"));
  Click(Pm(), QStringLiteral("closebtn"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 2);
  std::set<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(output.path())) {
    made.insert(entry.path().filename().string());
  }
  // An unfinished copy left in the folder would be a file more than were counted.
  EXPECT_EQ(static_cast<std::int64_t>(made.size()), g_renameCopyCount.load());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Pads to five figures in base 10 with zeros, so the first source is 00001.jpg, the name given
    // with no prefix typed.
    const std::string name = QStringLiteral("%1.jpg").arg(i + 1, 5, 10, QLatin1Char('0')).toStdString();
    // Sources the run did not reach have no copy to compare.
    if (made.count(name) == 0) continue;
    EXPECT_EQ(Md5(output.path() / name), Md5(sources[i])) << name;
  }
}

}  // namespace
}  // namespace batch_test
