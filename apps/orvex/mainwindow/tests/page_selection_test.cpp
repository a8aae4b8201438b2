// The page selection over a file list in a host window: check queries, select all, none and by
// type, click ranges, the checks before batch work and the file operations.
#include "page_selection.h"

#include "controls/file_list.h"
#include "ocr/main_task.h"
#include "page_list.h"
#include "program_globals.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/window.h>

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

namespace {

using startup_test::WaitUntil;

// Drives PageSelection over a real file list control in a small host window whose skin is given
// inline. The fixture writes page files and fills the page list, the path list and the control in
// one order, so an index means the same page in all three. It then builds the selection with hooks
// that record messages and shown pages and answer key queries from a set. Tests change the
// selection or simulate clicks, then compare the checked indexes, the visible option and the count
// label. The page list, current page and language are globals, reset in SetUp.
class SelectionHost : public dui::WindowImplBase {
 public:
  // Borrowed from the fixture and null until MakePages has built one; notifications that arrive
  // before then are not recorded.
  const PageSelection* selection = nullptr;
  std::vector<bool> flagsSeen;  // the programmatic-change flag at each check notification

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("SelectionHost"); }
  QString GetSkinFolder() override { return QStringLiteral("skin/Language_Other/"); }
  // Returns the markup itself rather than a file name. The control names in it are the ones the
  // fixture and the tests look up.
  QString GetSkinFile() override {
    return QStringLiteral(
        "<Window size=\"260,400\"><VerticalLayout>"
        "<HorizontalLayout height=\"30\"><Option name=\"list_select_Null\" width=\"40\"/>"
        "<Option name=\"list_select_All\" width=\"40\"/><Option name=\"list_select_Other\" width=\"40\"/>"
        "<Label name=\"SelectNum\" width=\"60\"/><Option name=\"t4_ud\" width=\"30\"/></HorizontalLayout>"
        "<MyDuiListviewUI name=\"pic_list\" vscrollbar=\"true\"/></VerticalLayout></Window>");
  }
  // Supplies the file list control for its own tag and null for other class names.
  dui::CControlUI* CreateControl(const QString& className) override {
    return className == QLatin1String(kFileListTag) ? new CMyDuiListviewUI : nullptr;
  }
  void Notify(dui::TNotifyUI& msg) override {
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMEXPAND) && selection) {
      // The flag has to be read while the notification is being delivered, since the tests expect
      // it to be false again once the selection call has returned.
      flagsSeen.push_back(selection->IsProgrammaticChange());
    }
    WindowImplBase::Notify(msg);
  }
};

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test runs at the same time from sharing a folder.
    root_ = std::filesystem::temp_directory_path() / ("orvex-selection-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_);
    ASSERT_TRUE(host_.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, 0))
        << host_.GetSkinError().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return host_.GetWidget()->isVisible(); }));
    g_vecImageUnits.clear();
    g_nCurrentPage = -1;
    g_strLanguageCode = u"eng";
  }
  void TearDown() override {
    // The selection was built on the host's paint manager, so it goes before the window does.
    selection_.reset();
    host_.Close();
    WaitUntil([&] { return host_.GetHWND() == nullptr; }, 2000);
    g_vecImageUnits.clear();
    std::filesystem::remove_all(root_);
  }

  // Pages of the given file names; ".jpg" ones are JPEG pictures, the others a few bytes.
  void MakePages(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::filesystem::path path = root_ / name;
      if (path.extension() == ".jpg") {
        cv::imwrite(path.string(), cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3)));
      } else {
        std::ofstream(path) << "not a picture";
      }
      ImageUnitCells page;
      page.filePath = path.u16string();
      // Only the .mp4 extension makes a page a video here; a .png page is neither a video nor a
      // JPEG, which the tests by type rely on.
      page.isVideo = path.extension() == ".mp4" ? 1 : 0;
      g_vecImageUnits.append(page);
      files_.push_back(path.u16string());
    }
    list()->LoadItems(files_, 0, 0);
    // Built after the page list, files_ and the control have been filled, so the selection starts
    // with all three in step.
    selection_ = std::make_unique<PageSelection>(host_.GetPaintManager(), g_vecImageUnits, files_, hooks());
    host_.selection = selection_.get();
  }
  // The hooks replace the message box, the keyboard and the page display: texts land in messages_,
  // a key counts as held when it is in keys_, and indexes of displayed pages land in shown_.
  PageSelection::Hooks hooks() {
    return {[this](const QString& text) {
              messages_.push_back(text);
              return 1;
            },
            [this](WPARAM key) { return keys_.count(key) > 0; },
            [this](int index, int, CMyDuiListviewUI*) { shown_.push_back(index); }};
  }
  CMyDuiListviewUI* list() { return dui::FindControlAs<CMyDuiListviewUI>(host_.GetPaintManager(), u"pic_list"); }
  std::vector<int> Checked() {
    std::vector<int> indexes;
    // The true asks for checked pages of every type. With false only JPEG pages come back, 3 of 5
    // in the first test.
    selection_->GetCheckedIndexes(indexes, true);
    return indexes;
  }
  // Gives the first of the three options that is itself visible, or an empty string when none is.
  QString Shown() {
    for (const char* name : {"list_select_Null", "list_select_All", "list_select_Other"}) {
      if (host_.GetPaintManager().FindControl(QString::fromLatin1(name))->IsOwnVisible())
        return QString::fromLatin1(name);
    }
    return {};
  }
  QString Count() { return host_.GetPaintManager().FindControl(QStringLiteral("SelectNum"))->GetText(); }

  std::filesystem::path root_;
  SelectionHost host_;
  std::vector<std::u16string> files_;
  std::unique_ptr<PageSelection> selection_;
  std::vector<QString> messages_;
  std::set<WPARAM> keys_;
  std::vector<int> shown_;
};

TEST_F(Selection, AllNoneAndByTypeUnderTheProgrammaticFlag) {
  MakePages({"a.jpg", "b.jpg", "clip.mp4", "c.png", "d.jpg"});
  // Hidden check boxes: select none changes nothing, and every query reads 0.
  list()->SetVisibleFolderBtn(false);
  selection_->SelectNoItems();
  EXPECT_FALSE(list()->GetVisibleFolderBtn());
  EXPECT_FALSE(selection_->IsProgrammaticChange());
  struct Step {
    void (*change)(PageSelection&);
    std::vector<int> checked;
    const char* shown;
    const char* count;
  };
  // The steps share one selection, so each must also undo the one before. Choosing videos leaves
  // only clip.mp4 at index 2, hence 1/5; choosing the others then drops it and checks the
  // remaining four, hence 4/5.
  const Step steps[] = {
      {[](PageSelection& s) { s.SelectAllItems(); }, {0, 1, 2, 3, 4}, "list_select_All", "5/5"},
      {[](PageSelection& s) { s.SelectItemsByType(true); }, {2}, "list_select_Other", "1/5"},
      {[](PageSelection& s) { s.SelectItemsByType(false); }, {0, 1, 3, 4}, "list_select_Other", "4/5"},
      {[](PageSelection& s) { s.SelectNoItems(); }, {}, "list_select_Null", "0/5"},
  };
  for (const Step& step : steps) {
    host_.flagsSeen.clear();
    step.change(*selection_);
    EXPECT_TRUE(list()->GetVisibleFolderBtn());
    EXPECT_EQ(Checked(), step.checked) << step.count;
    EXPECT_EQ(Shown(), QString::fromLatin1(step.shown));
    EXPECT_EQ(Count(), QString::fromLatin1(step.count));
    EXPECT_FALSE(selection_->IsProgrammaticChange());
    // Notifications sent during the change must have seen the flag set, although it is already
    // false again by the line above.
    for (bool flag : host_.flagsSeen) EXPECT_TRUE(flag);
  }
  std::vector<int> jpegs;
  selection_->SelectAllItems();
  EXPECT_EQ(selection_->GetCheckedIndexes(jpegs, false), 3);
  // Indexes 0, 1 and 4 are the .jpg pages; clip.mp4 at 2 and c.png at 3 are checked too but left
  // out.
  EXPECT_EQ(jpegs, (std::vector<int>{0, 1, 4}));
  std::vector<std::u16string> paths;
  EXPECT_EQ(selection_->GetCheckedFiles(paths, true), 5);
  selection_->GetCheckedFileArray(paths, false);
  // This call adds to the vector without clearing it: the 5 paths already there and the 3 JPEG
  // ones make 8.
  EXPECT_EQ(paths.size(), 8u);
  EXPECT_TRUE(selection_->IsItemChecked(2));
  list()->SetVisibleFolderBtn(false);
  EXPECT_FALSE(selection_->IsItemChecked(2));
  EXPECT_EQ(selection_->GetCheckedIndexes(jpegs, true), 0);
}

TEST_F(Selection, NoPagesShowsTheNoneOptionAndZeroOfZero) {
  MakePages({});
  list()->SetVisibleFolderBtn(true);
  selection_->UpdateSelectionButtons();
  selection_->UpdateSelectedCount();
  EXPECT_EQ(Shown(), QStringLiteral("list_select_Null"));
  EXPECT_EQ(Count(), QStringLiteral("0/0"));
  // With no pages at all the check fails silently, whereas a list that has pages but none checked
  // gets a warning.
  EXPECT_EQ(selection_->CheckTargetSelection(false), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Selection, ClicksWithControlToggleAndWithShiftCheckARangeEitherWay) {
  MakePages({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"});
  struct Case {
    int current;
    int clicked;
    WPARAM key;
    std::vector<int> checked;
  };
  // A Shift click checks both ends and everything between, in either direction: 2 to 5 and 5 to 2
  // both give 2, 3, 4, 5. With no current page, -1, the range starts at 0, so clicking 3 gives 0
  // to 3. Control checks just the clicked page, and a plain click checks none.
  const Case cases[] = {
      {2, 5, dui::VK_SHIFT, {2, 3, 4, 5}}, {5, 2, dui::VK_SHIFT, {2, 3, 4, 5}}, {-1, 3, dui::VK_SHIFT, {0, 1, 2, 3}},
      {4, 4, dui::VK_SHIFT, {4}},          {1, 6, dui::VK_CONTROL, {6}},        {1, 6, 0, {}},
  };
  for (const Case& c : cases) {
    // Select none has no effect while the check boxes are hidden. It clears the previous case
    // because each round ends with the boxes shown.
    selection_->SelectNoItems();
    list()->SetVisibleFolderBtn(c.key == dui::VK_CONTROL);
    g_nCurrentPage = c.current;
    keys_ = c.key ? std::set<WPARAM>{c.key} : std::set<WPARAM>{};
    shown_.clear();
    // Selected beforehand so that the check at the end of the round proves the click cleared it.
    dui::FindControlAs<dui::COptionUI>(host_.GetPaintManager(), u"t4_ud")->Selected(true);
    EXPECT_EQ(selection_->SelectTreeNode(c.clicked, 0, list()), 0);
    list()->SetVisibleFolderBtn(true);
    EXPECT_EQ(Checked(), c.checked) << c.current << " " << c.clicked;
    EXPECT_EQ(Count(), QStringLiteral("%1/7").arg(c.checked.size())) << c.current << " " << c.clicked;
    // Whichever key is held, the clicked page is displayed exactly once.
    EXPECT_EQ(shown_, std::vector<int>{c.clicked});
    EXPECT_FALSE(dui::FindControlAs<dui::COptionUI>(host_.GetPaintManager(), u"t4_ud")->IsSelected());
  }
  // Control toggles.
  keys_ = {dui::VK_CONTROL};
  // The last case left nothing checked, so the first Control click checks page 6 and the second
  // clears it.
  selection_->SelectTreeNode(6, 0, list());
  EXPECT_EQ(Checked(), std::vector<int>{6});
  EXPECT_EQ(Count(), QStringLiteral("1/7"));
  selection_->SelectTreeNode(6, 0, list());
  EXPECT_EQ(Checked(), std::vector<int>{});
  EXPECT_EQ(Count(), QStringLiteral("0/7"));
}

TEST_F(Selection, AnUnusablePageFileIsReportedInTheInterfaceLanguage) {
  MakePages({"p0.jpg", "gone.jpg"});
  // Removed only after the lists were filled, so the page is still listed and clickable while its
  // file is gone.
  std::filesystem::remove(root_ / "gone.jpg");
  const QString english = QStringLiteral(
      "File Loading failed, Please confirm whether the file exists and whether the file storage path is valid!");
  const QString chinese = QStringLiteral("文件加载失败，请确认文件是否存在以及文件存储路径是否有效！");
  struct Case {
    const char16_t* language;
    QString text;
  };
  // Only the exact code zho gets the Chinese text; zho_nan, which merely begins with it, gets
  // English like the rest.
  for (const Case& c :
       {Case{u"zho", chinese}, Case{u"eng", english}, Case{u"jpn", english}, Case{u"zho_nan", english}}) {
    g_strLanguageCode = c.language;
    messages_.clear();
    shown_.clear();
    // A failed check gives a nonzero result and one message, and the page is not displayed.
    EXPECT_NE(selection_->SelectTreeNode(1, 0, list()), 0);
    EXPECT_EQ(messages_, std::vector<QString>{c.text});
    EXPECT_TRUE(shown_.empty());
  }
  EXPECT_EQ(selection_->CheckFileValidityWithWndMsg(files_[0], "test"), 0);
}

TEST_F(Selection, TargetChecksWarnInOrderAndLeaveOnlyJpegFilesChecked) {
  MakePages({"a.jpg", "b.png", "clip.mp4", "d.jpg"});
  const QString noTarget = QStringLiteral("请先在右侧列表中选取目标文件！");
  const QString notJpeg = QStringLiteral("选择了JPG格式以外的文件，将被忽略！");
  struct Case {
    std::vector<int> checked;
    bool allowAll;
    int result;
    std::vector<QString> messages;
    std::vector<int> after;
  };
  // Without allowAll, pages that are not JPEG are unchecked with a warning. Checking 0, 1 and 3
  // drops b.png and goes on with 0 and 3. Checking only 1 and 2 leaves nothing, so the second
  // warning follows and the result is 0. With allowAll the same two pages stay checked and no
  // message appears.
  const Case cases[] = {
      {{}, false, 0, {noTarget}, {}},
      {{1, 2}, false, 0, {notJpeg, noTarget}, {}},
      {{0, 1, 3}, false, 1, {notJpeg}, {0, 3}},
      {{0, 3}, false, 1, {}, {0, 3}},
      {{1, 2}, true, 1, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    // Select all brings the check boxes into view, without which select none would do nothing.
    selection_->SelectAllItems();
    selection_->SelectNoItems();
    // The list keeps its check mark in the node's expand state: a collapsed node is a checked one.
    for (int i : c.checked) list()->GetNode(i)->Expand(false);
    messages_.clear();
    EXPECT_EQ(selection_->CheckTargetSelection(c.allowAll), c.result);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(Checked(), c.after);
  }
}

TEST_F(Selection, OcrTasksProtectTheirInputsWhileWaitingOrRunning) {
  MakePages({"a.jpg"});
  const std::u16string base = (root_ / "ocr-").u16string();
  for (int status = 0; status < 4; ++status) {
    MainTask_INFO task;
    task.nStatus = status;
    task.vecFilePath = {base + char16_t(u'0' + status) + u".jpg"};
    MainTaskList.append(task);
  }
  // One task was added for each status from 0 to 3, each with its own input path. Statuses 0 and 1
  // protect that path, 2 and 3 release it.
  const bool protectedByStatus[] = {true, true, false, false};
  for (int status = 0; status < 4; ++status) {
    EXPECT_EQ(selection_->IsFileInOcrTask(base + char16_t(u'0' + status) + u".jpg"), protectedByStatus[status]);
  }
  // Paths are compared with case, so .JPG does not match the task's .jpg.
  EXPECT_FALSE(selection_->IsFileInOcrTask(base + u"0.JPG"));
}

TEST_F(Selection, PairedPagesDifferOnlyInTheLastLetterOfTheTitle) {
  for (const char16_t* path : {u"/s/abcL.jpg", u"/s/abcR.JPG", u"/s/pL.jpeg", u"/s/pR.jpeg", u"/s/abc.jpg",
                               u"/s/IMG_0001.jpg", u"/s/IMG_000L.jpg", u"/s.L/R", u"/s.L/L"}) {
    ImageUnitCells page;
    page.filePath = path;
    g_vecImageUnits.append(page);
  }
  selection_ = std::make_unique<PageSelection>(host_.GetPaintManager(), g_vecImageUnits, files_, hooks());
  // Pages 2 and 3 pair as pL and pR. Pages 0 and 1 do not, because .jpg and .JPG differ in case.
  // IMG_0001 and IMG_000L do not either, since 1 is not the other side of L. Pages 7 and 8 have no
  // extension, and the dot in their folder name must not be taken for one.
  const int expected[] = {-1, -1, 3, 2, -1, -1, -1, 8, 7};
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    int partner = -1;
    EXPECT_EQ(selection_->FindPairedPage(i, &partner), expected[i] >= 0 ? 1 : 0) << i;
    EXPECT_EQ(partner, expected[i]) << i;
  }
  int partner = -1;
  // Nine pages are listed, so 42 and -1 are both out of range and must simply find no partner.
  EXPECT_EQ(selection_->FindPairedPage(42, &partner), 0);
  EXPECT_EQ(selection_->FindPairedPage(-1, &partner), 0);
}

TEST_F(Selection, FileListCountAndTheTrash) {
  MakePages({"a.jpg", "b.jpg", "c.jpg"});
  EXPECT_EQ(selection_->GetFileListCount(), 3);
  list()->RemoveItem(0);
  // The count follows the list control; files_ and g_vecImageUnits still hold three entries.
  EXPECT_EQ(selection_->GetFileListCount(), 2);
  dui::CPaintManagerUI bare;
  // A window without the list control gives -1, which a caller can tell from 0 for an empty list.
  EXPECT_EQ(PageSelection(bare, g_vecImageUnits, files_, hooks()).GetFileListCount(), -1);

  const std::filesystem::path data = root_ / "data";
  std::filesystem::create_directories(data);
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied at once, because the setenv below may invalidate the text getenv returned. After that
  // saved serves only to tell an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_TRUE(selection_->DeleteToRecycleBin(files_[1]));
  EXPECT_FALSE(std::filesystem::exists(files_[1]));
  // The file is already in the Trash, so a second deletion has nothing to move and reports
  // failure.
  EXPECT_FALSE(selection_->DeleteToRecycleBin(files_[1]));
  if (saved) {
    ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
