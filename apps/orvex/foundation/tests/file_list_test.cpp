// The file list in a host window: loading modes, looks and bars, thumbnail passes and where the
// finished thumbnails land.
#include "controls/file_list.h"

#include "program_globals.h"
#include "program_messages.h"
#include "thumbnail_pool.h"
#include "thumbnail_test_folder.h"
#include "window_test_support.h"

#include <dui/find_control.h>
#include <dui/paint_manager.h>
#include <dui/window.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// A window around one list, built from inline skin text. It makes the list control for its tag and
// records two of the messages that the list sends to its window, so that tests can count them.
class ListHost : public dui::WindowImplBase {
 public:
  CMyDuiListviewUI* List() { return dui::FindControlAs<CMyDuiListviewUI>(m_pm, u"pic_list"); }
  int Count(UINT message) const { return static_cast<int>(std::count(received.begin(), received.end(), message)); }
  // Messages in order of arrival. The record is not cleared between loads, so the tests compare
  // running totals.
  std::vector<UINT> received;

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("ListHost"); }
  QString GetSkinFolder() override { return QStringLiteral("skin/Language_Other/"); }
  QString GetSkinFile() override {
    // The window is 700 high, a figure the thumbnail pass test uses to bound its requests. The
    // folder button turned on here is the check box that the click test presses.
    return QStringLiteral(
        "<Window size=\"240,700\"><VerticalLayout bkcolor=\"#FFF0F0F0\">"
        "<MyDuiListviewUI name=\"pic_list\" vscrollbar=\"true\" visiblefolderbtn=\"true\" "
        "vscrollbarstyle=\"width=&quot;6&quot; bkimage=&quot;../FileListBK.png&quot; "
        "thumbnormalimage=&quot;../FileListThumb.png&quot;\"/></VerticalLayout></Window>");
  }
  dui::CControlUI* CreateControl(const QString& className) override {
    // Null is returned for any tag but the list's own.
    return className == QLatin1String(kFileListTag) ? new CMyDuiListviewUI : nullptr;
  }
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
    if (uMsg == kMsgImportsAllowed || uMsg == kMsgSelectCurrentPage) received.push_back(uMsg);
    // The message is only noted. Leaving it unhandled lets it go on to its usual processing.
    bHandled = false;
    return 0;
  }
};

// Each test gets a fresh window with an empty list, plus a folder for page files. Tests load
// paths, let the thumbnail workers finish with Settle, then read the nodes' controls.
class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last character of the program folder is cut off. The global is set before the window is
    // created, since creation loads the skin.
    g_strProgramFolder = startup_test::ProgramFolder().chopped(1).toStdU16String();
    ASSERT_TRUE(host_.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, 0))
        << host_.GetSkinError().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return host_.GetWidget()->isVisible(); }));
    list_ = host_.List();
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    host_.Close();
    // Closing finishes in the message loop, so the teardown waits up to two seconds for the handle
    // to go before the members are destroyed.
    WaitUntil([&] { return host_.GetHWND() == nullptr; }, 2000);
  }

  // Paths without files behind them, for tests that need no pictures. Numbers are padded to four
  // digits: with the default stem, index 7 gives /pages/IMG_0007.jpg.
  static std::vector<std::u16string> Names(int count, const std::u16string& stem = u"/pages/IMG_") {
    std::vector<std::u16string> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(stem + QString::number(i).rightJustified(4, u'0').toStdU16String() + u".jpg");
    }
    return paths;
  }
  static cv::Scalar ColourOf(int page) {
    // Values are in OpenCV's order of blue, green, red and lie between 40 and 239. Page 0 is (40,
    // 40, 40) and page 1 is (93, 137, 191). Neighbouring pages differ by at least 49 in each
    // channel, well beyond the tolerances used below, so a picture in its neighbour's tile is
    // noticed.
    return cv::Scalar((page * 53) % 200 + 40, (page * 97) % 200 + 40, (page * 151) % 200 + 40);
  }
  // Pages of one colour each, w x h, so that a thumbnail shows whose it is.
  std::vector<std::u16string> Pages(int count, int w = 320, int h = 240) {
    std::vector<std::u16string> paths;
    for (int i = 0; i < count; ++i) {
      // Unlike Names, this writes real files, named from IMG_1000.jpg upwards, so the digits are
      // already of equal length without padding.
      paths.push_back(folder_.page("IMG_" + std::to_string(1000 + i) + ".jpg", ColourOf(i), w, h));
    }
    return paths;
  }
  void Settle() {
    // Waiting for the pool covers the workers only. Their results still have to reach the nodes
    // through the message loop, so a condition that is never true keeps the loop running for 50
    // ms.
    GetThumbnailPool().WaitIdle(list_);
    WaitUntil([] { return false; }, 50);
  }
  static QString ThumbnailOf(dui::CTreeNodeUI* node) {
    // The tile's background image holds the path of the thumbnail file and is empty until a
    // thumbnail has arrived.
    return node->FindSubControl(QStringLiteral("sub_ThumbImage"))->GetBkImage();
  }
  static dui::CControlUI* Sub(dui::CTreeNodeUI* node, const char* name) {
    // The result is null for a control the node has not been given, and some tests check for just
    // that.
    return node->FindSubControl(QString::fromLatin1(name));
  }

  // Members are destroyed in reverse order, so the window and its list go before the folder whose
  // files they show.
  ThumbnailTestFolder folder_;
  ListHost host_;
  // Belongs to the window's control tree. It is looked up once the window is visible and must not
  // be used after Close.
  CMyDuiListviewUI* list_ = nullptr;
};

TEST_F(FileList, LoadModesRebuildAppendAndRefillFromTheHighlightedNode) {
  const std::vector<std::u16string> paths = Names(2000);
  // Asks for one message to select the current page once the load is done. The list sets it back
  // to 0 itself, so a later load does not select again.
  list_->selectAfterLoad = 1;
  // The last argument is the load mode: 0 builds the list anew, 2 appends and 1 refills after the
  // highlighted node.
  list_->LoadItems(paths, 0, 0);
  ASSERT_EQ(list_->entries.size(), 2000u);
  EXPECT_EQ(list_->GetCount(), 2000);
  EXPECT_EQ(list_->GetItemCountAtomic(), 2000);
  for (int i : {0, 1, 999, 1999}) {
    EXPECT_EQ(list_->entries[i].index, i);
    EXPECT_EQ(list_->entries[i].path, paths[i]);
    EXPECT_EQ(list_->entries[i].owner, list_);
    // A node keeps the full path as its user data, while its visible text is just the file name.
    EXPECT_EQ(list_->GetNode(i)->GetUserData().toStdU16String(), paths[i]);
  }
  EXPECT_EQ(list_->GetNode(7)->GetItemText(), QStringLiteral("IMG_0007.jpg"));
  ASSERT_TRUE(WaitUntil([&] { return host_.Count(kMsgSelectCurrentPage) == 1; }));
  // The first message has already come. The further wait gives a wrongly repeated one time to show
  // up before the counts are checked.
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(host_.Count(kMsgImportsAllowed), 1);
  EXPECT_EQ(host_.Count(kMsgSelectCurrentPage), 1);
  EXPECT_EQ(list_->selectAfterLoad, 0);

  // Append: only the paths past the nodes there are.
  const std::vector<std::u16string> more = Names(2100);
  // The old last node is remembered to prove that appending leaves existing nodes in place instead
  // of building equal ones.
  dui::CTreeNodeUI* kept = list_->GetNode(1999);
  // The first 2000 names repeat those already loaded, so only indices 2000 to 2099 gain nodes.
  list_->LoadItems(more, 0, 2);
  EXPECT_EQ(list_->GetCount(), 2100);
  EXPECT_EQ(list_->GetNode(1999), kept);
  EXPECT_EQ(list_->entries[2050].index, 2050);
  ASSERT_TRUE(WaitUntil([&] { return host_.Count(kMsgImportsAllowed) == 2; }));
  // Still 1, because the first load used up the request to select.
  EXPECT_EQ(host_.Count(kMsgSelectCurrentPage), 1);

  // Refill: everything after the highlighted node is made again from the new paths.
  list_->HighlightItem(9, -1, 1, true);
  const std::vector<std::u16string> other = Names(15, u"/other/P_");
  // With node 9 highlighted, nodes 0 to 9 stay and the rest are dropped. New nodes then come from
  // other[10] to other[14], which takes the count from 2100 to 15.
  dui::CTreeNodeUI* ninth = list_->GetNode(9);
  list_->LoadItems(other, 0, 1);
  EXPECT_EQ(list_->GetCount(), 15);
  EXPECT_EQ(list_->entries.size(), 15u);
  EXPECT_EQ(list_->GetNode(9), ninth);
  EXPECT_EQ(list_->GetNode(10)->GetUserData().toStdU16String(), other[10]);
  EXPECT_EQ(list_->entries[14].path, other[14]);
}

TEST_F(FileList, BarsFollowTheFileAndTheTranslation) {
  // rescanPossible is what the caller passes in, while the other two fields say what the node then
  // offers. The mp4 gets no rescan button even where rescanning is possible. Insertion needs
  // digits right at the end of the name before its extension, so "IMG_0001" has it but "cover" and
  // "scan12a" do not.
  struct Case {
    const char16_t* path;
    bool rescanPossible;
    bool rescan;
    bool insertUsable;
  };
  const Case cases[] = {
      {u"/p/IMG_0001.jpg", true, true, true},   {u"/p/cover.jpg", true, true, false},
      {u"/p/clip_0003.mp4", true, false, true}, {u"/p/IMG_0004.jpg", false, false, true},
      {u"/p/scan12a.jpg", true, true, false},
  };
  const dui::TranslateMap english{{u"删除", u"Delete"}, {u"详情", u"Details"}};
  // The paint manager is given a pointer to this local map, so it is set back to null before the
  // test ends.
  dui::CPaintManagerUI::SetTranslateMap(&english);
  std::vector<std::u16string> paths;
  for (const Case& c : cases) paths.push_back(c.path);
  list_->LoadItems(paths, 0, 0);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    // The second argument is the node highlighted before, which has to be folded up again; -1 in
    // the first round means there was none.
    list_->HighlightItem(i, i - 1, -1, cases[i].rescanPossible);
    dui::CTreeNodeUI* node = list_->GetNode(i);
    EXPECT_TRUE(Sub(node, "TreeNode_Ver_Selected")->IsVisible()) << i;
    EXPECT_EQ(Sub(node, "TreeNode_ReScanning") != nullptr, cases[i].rescan) << i;
    // An insert button that cannot be used is still there but squeezed to a maximum width of 0, so
    // width is tested instead of presence.
    EXPECT_EQ(Sub(node, "TreeNode_Insert")->GetMaxWidth() > 0, cases[i].insertUsable) << i;
    EXPECT_EQ(Sub(node, "TreeNode_Delete")->GetText(), QStringLiteral("Delete"));
    EXPECT_EQ(Sub(node, "TreeNode_Details")->GetText(), QStringLiteral("Details"));
    // The map has no entry for this text, so it must come through untranslated.
    EXPECT_EQ(Sub(node, "TreeNode_Insert")->GetToolTip(), QStringLiteral("在此文件之前进行插入扫描"));
    // Taller where its buttons take a further row.
    EXPECT_GE(node->GetFixedHeight(), 76);
    // While highlighted, the node shows its name in the bar's own caption, so its plain item text
    // is emptied.
    EXPECT_TRUE(node->GetItemText().isEmpty());
    if (i > 0) {
      EXPECT_FALSE(Sub(list_->GetNode(i - 1), "TreeNode_Ver_Selected")->IsOwnVisible());
      // A node that loses the highlight goes back to the plain row height of 18.
      EXPECT_EQ(list_->GetNode(i - 1)->GetFixedHeight(), 18);
    }
  }
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
  // A third argument of 0 hides the insert button, even though this file's name ends in digits and
  // had a usable one when -1 was passed.
  list_->HighlightItem(0, 4, 0, true);
  EXPECT_FALSE(Sub(list_->GetNode(0), "TreeNode_Insert")->IsOwnVisible());
  list_->ClearHighlight();
  EXPECT_EQ(list_->GetCurSel(), -1);
  EXPECT_EQ(list_->GetNode(0)->GetFixedHeight(), 18);
  // Clearing the highlight also brings back the file name as the item text.
  EXPECT_EQ(list_->GetNode(0)->GetItemText(), QStringLiteral("IMG_0001.jpg"));
}

TEST_F(FileList, SwitchingLooksKeepsTheScrollShareAndTheHighlightedState) {
  list_->LoadItems(Names(300, u"/p/cover_"), 0, 0);
  list_->HighlightItem(150, -1, 0, false);
  // The scroll range comes from the layout, so a layout is forced before it is read.
  host_.GetPaintManager().UpdateLayout();
  const SIZE listRange = list_->GetScrollRange();
  ASSERT_GT(listRange.cy, 0);
  // Halfway down is the share to keep. Rows of 18 become tiles of 160, so 300 nodes grow from
  // about 5400 to about 48000 in height, and an unchanged pixel position would land near the top.
  list_->SetScrollPos(SIZE{0, listRange.cy / 2});
  list_->ShowThumbnailMode();
  EXPECT_EQ(list_->GetShowThumbnails(), 1);
  const SIZE thumbRange = list_->GetScrollRange();
  EXPECT_GT(thumbRange.cy, listRange.cy);
  EXPECT_NEAR(double(list_->GetScrollPos().cy) / thumbRange.cy, 0.5, 0.01);
  // The same pointer is used again after the switch back, which relies on a change of look reusing
  // the nodes.
  dui::CTreeNodeUI* node = list_->GetNode(150);
  EXPECT_EQ(list_->GetCurSel(), 150);
  EXPECT_TRUE(Sub(node, "sub_ThumbHorSelected")->IsOwnVisible());
  EXPECT_FALSE(Sub(node, "TreeNode_Ver_Selected")->IsOwnVisible());
  // There is no rescan button because the node was highlighted with rescanning not possible, and
  // the change of look must not add one.
  EXPECT_EQ(Sub(node, "TreeNode_ReScanning"), nullptr);
  EXPECT_FALSE(Sub(node, "TreeNode_Insert")->IsOwnVisible());
  EXPECT_TRUE(Sub(list_->GetNode(3), "sub_ThumbVer")->IsOwnVisible());
  EXPECT_EQ(list_->GetNode(3)->GetFixedHeight(), 160);

  list_->ShowListMode();
  EXPECT_EQ(list_->GetShowThumbnails(), 0);
  EXPECT_NEAR(double(list_->GetScrollPos().cy) / list_->GetScrollRange().cy, 0.5, 0.01);
  EXPECT_TRUE(Sub(node, "TreeNode_Ver_Selected")->IsOwnVisible());
  EXPECT_FALSE(Sub(node, "sub_ThumbHorSelected")->IsOwnVisible());
  EXPECT_FALSE(Sub(list_->GetNode(3), "sub_ThumbVer")->IsOwnVisible());
  // Thumbnail work started by the switch is finished before the window is torn down.
  Settle();
}

// The main window's list is 176 wide at its panel's default width and grows as the panel is
// dragged wider. The highlighted node's buttons lie inside it under its caption in both looks and
// every language; a page first highlighted in the list look keeps its insert button hidden.
TEST_F(FileList, TheHighlightedNodesButtonsLieInsideItBelowItsCaption) {
  struct Language {
    const char16_t* code;
    // The keys are the Chinese texts written in the skin, so Chinese itself needs no entries.
    dui::TranslateMap texts;
  };
  const Language languages[] = {
      {u"zho", {}},
      {u"eng", {{u"删除", u"Delete"}, {u"重扫", u"Rescan"}, {u"插入", u"Insert"}, {u"详情", u"Details"}}},
      {u"rus",
       {{u"删除", u"Удалить"}, {u"重扫", u"Пересканировать"}, {u"插入", u"Вставить"}, {u"详情", u"Подробности"}}},
      {u"jpn", {{u"删除", u"削除"}, {u"重扫", u"再スキャン"}, {u"插入", u"挿入"}, {u"详情", u"詳細"}}},
  };
  struct Width {
    const char* name;
    int list;
  };
  const Width widths[] = {{"default_width", 176}, {"widened", 420}};
  const std::u16string languageBefore = g_strLanguageCode;
  const std::vector<std::u16string> pages = Pages(6);
  // Two looks, four languages and two widths make 16 rounds, each with its own screenshot.
  for (const bool thumbnails : {false, true}) {
    for (const Language& language : languages) {
      for (const Width& width : widths) {
        const QString name = QStringLiteral("%1_look_%2_%3")
                                 .arg(thumbnails ? u"thumbnail" : u"list")
                                 .arg(QString::fromUtf16(language.code))
                                 .arg(QLatin1String(width.name));
        SCOPED_TRACE(name.toStdString());
        g_strLanguageCode = language.code;
        dui::CPaintManagerUI::SetTranslateMap(language.texts.empty() ? nullptr : &language.texts);
        host_.ResizeClient(width.list, 700);
        // The new size reaches the list through the message loop, so the positions are not read
        // until the list has that width.
        ASSERT_TRUE(WaitUntil([&] { return list_->GetWidth() == width.list; }));
        list_->LoadItems(pages, 0, 0);
        // The node is highlighted in the list look even for the thumbnail rounds, so its bar is
        // first made there and then has to carry over to the other look.
        list_->HighlightItem(1, -1, 0, true);
        if (thumbnails) list_->ShowThumbnailMode();
        host_.GetPaintManager().UpdateLayout();
        Settle();
        dui::CTreeNodeUI* node = list_->GetNode(1);
        const RECT item = node->GetPos();
        const RECT caption = Sub(node, thumbnails ? "ImgContainer_Sel" : "TreeNode_Ver_Selected_TEXT")->GetPos();
        // A node can hold the bars of both looks at once, with buttons of the same names. The
        // search therefore starts at the bar in use, not at the node, so that a button of the
        // hidden bar is not measured by mistake.
        auto* bar =
            static_cast<dui::CContainerUI*>(Sub(node, thumbnails ? "sub_ThumbHorSelected" : "TreeNode_Ver_Selected"));
        ASSERT_TRUE(bar->IsVisible());
        EXPECT_FALSE(bar->FindSubControl(QStringLiteral("TreeNode_Insert"))->IsVisible());
        std::vector<RECT> placed;
        for (const char* button : {"TreeNode_Delete", "TreeNode_ReScanning", "TreeNode_Details"}) {
          SCOPED_TRACE(button);
          dui::CControlUI* control = bar->FindSubControl(QString::fromLatin1(button));
          ASSERT_TRUE(control && control->IsVisible());
          const RECT at = control->GetPos();
          EXPECT_GT(at.right - at.left, 0);
          EXPECT_GE(at.left, item.left);
          EXPECT_LE(at.right, item.right);
          // The buttons have to start at or below the caption's lower edge, so a caption that
          // grows may not run into them.
          EXPECT_GE(at.top, caption.bottom);
          EXPECT_LE(at.bottom, item.bottom);
          for (const RECT& other : placed) {
            // Two rectangles are apart when one ends before the other begins on either axis.
            // Touching edges are allowed, since a RECT's right and bottom lie just outside it.
            EXPECT_TRUE(at.left >= other.right || at.right <= other.left || at.top >= other.bottom ||
                        at.bottom <= other.top);
          }
          placed.push_back(at);
        }
        SaveScreenshot(host_, QStringLiteral("file_list_%1").arg(name), QStringLiteral("filelist"));
        // The next round highlights its node in the list look again, so the look is switched back
        // here.
        list_->ShowListMode();
      }
    }
  }
  dui::CPaintManagerUI::SetTranslateMap(nullptr);
  g_strLanguageCode = languageBefore;
}

TEST_F(FileList, ScrollingBackToTheSamePlaceStartsNoPassButForcingDoes) {
  // A second argument of 1 loads the list in the thumbnail look; 0 loads it in the list look.
  list_->LoadItems(Pages(40), 1, 0);
  host_.GetPaintManager().UpdateLayout();
  list_->OnScroll(false);
  Settle();
  const int afterLoad = list_->GetThumbnailRequestCount();
  EXPECT_GT(afterLoad, 0);
  // With 40 pages, a higher count would mean that some page was asked for twice.
  EXPECT_LE(afterLoad, 40);
  // Clearing the flags makes the tiles eligible again. When the next call still asks for nothing,
  // it is the unchanged scroll position that holds it back, and forcing overrides that.
  list_->ResetThumbnailFlags();
  list_->OnScroll(false);
  EXPECT_EQ(list_->GetThumbnailRequestCount(), afterLoad);
  list_->OnScroll(true);
  EXPECT_GT(list_->GetThumbnailRequestCount(), afterLoad);
  Settle();

  // A pass covers about a screen above the position and 13 nodes below it.
  list_->SetScrollPos(SIZE{0, list_->GetScrollRange().cy});
  list_->ResetThumbnailFlags();
  const int before = list_->GetThumbnailRequestCount();
  list_->OnScroll(false);
  const int requested = list_->GetThumbnailRequestCount() - before;
  EXPECT_GE(requested, 4);
  // In whole numbers 700 / 160 is 4, the tiles in one screen height. With 4 spare and the 13 below
  // the position, the bound is 21.
  EXPECT_LE(requested, 700 / 160 + 4 + 13);
  list_->thumbPause = 1;
  list_->ResetThumbnailFlags();
  // While thumbPause is set, even a forced pass on cleared flags asks for nothing.
  list_->OnScroll(true);
  EXPECT_EQ(list_->GetThumbnailRequestCount() - before, requested);
  Settle();
}

TEST_F(FileList, ThumbnailsLandInTheirOwnTiles) {
  const int pages = 20;
  list_->LoadItems(Pages(pages), 1, 0);
  host_.GetPaintManager().UpdateLayout();
  // Each tile is asked for directly, because a scroll pass would cover only those near the view.
  for (int i = 0; i < pages; ++i) list_->LoadItemThumbnail(i, false);
  Settle();
  ASSERT_TRUE(WaitUntil([&] {
    for (int i = 0; i < pages; ++i) {
      if (ThumbnailOf(list_->GetNode(i)).isEmpty()) return false;
    }
    return true;
  }));
  list_->HighlightItem(1, -1, 1, true);
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(host_, QStringLiteral("file_list_thumbnails"), QStringLiteral("filelist"));
  // The pixels are read from a rendered picture, so the check covers what is painted and not just
  // which path a tile holds.
  const QImage shot = host_.GetPaintManager().RenderToImage();
  int checked = 0;
  for (int i = 0; i < pages; ++i) {
    dui::CControlUI* image = Sub(list_->GetNode(i), "sub_ThumbImage");
    const RECT rc = image->GetPos();
    const QPoint centre((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    // The highlighted node is left out because it is drawn in another form. Tiles outside the
    // picture or squeezed below 20 high have no dependable centre.
    if (i == 1 || !shot.rect().contains(centre) || rc.bottom - rc.top < 20) continue;
    ++checked;
    const QColor pixel = shot.pixelColor(centre);
    const cv::Scalar bgr = ColourOf(i);
    EXPECT_NEAR(pixel.blue(), bgr[0], 12) << i;
    EXPECT_NEAR(pixel.green(), bgr[1], 12) << i;
    EXPECT_NEAR(pixel.red(), bgr[2], 12) << i;
  }
  // Keeps the loop from passing without checking anything. A height of 700 shows about four tiles
  // of 160, and one of those is the highlighted node.
  EXPECT_GE(checked, 3);
}

TEST_F(FileList, RemovalsDuringRunningPassesTouchNoRemovedNode) {
  // Large pages take longer to shrink, so workers are still busy while their nodes are being
  // removed.
  const std::vector<std::u16string> files = Pages(40, 1600, 1200);
  std::vector<std::u16string> paths;
  // The 560 nodes share 40 files, so node 40 shows the same page as node 0.
  for (int i = 0; i < 560; ++i) paths.push_back(files[i % files.size()]);
  list_->LoadItems(paths, 1, 0);
  // A fixed seed repeats the same removals in every run.
  std::mt19937 random(7);
  for (int removed = 0; removed < 500; ++removed) {
    const int count = list_->GetCount();
    list_->RemoveItem(static_cast<int>(random() % count));
    if (removed % 25 == 0) {
      // Adding 1 lets the very end be picked and keeps the divisor above zero when there is
      // nothing to scroll.
      list_->SetScrollPos(SIZE{0, static_cast<LONG>(random() % (list_->GetScrollRange().cy + 1))});
      list_->OnScroll(true);
      // The short pause delivers some finished thumbnails between removals, when the node they
      // were made for may already be gone. This happens in 20 of the 500 rounds.
      WaitUntil([] { return false; }, 5);
    }
  }
  EXPECT_EQ(list_->GetCount(), 60);
  EXPECT_EQ(list_->entries.size(), 60u);
  list_->SetScrollPos(SIZE{0, 0});
  list_->OnScroll(true);
  Settle();
  // Every thumbnail a node shows was made from that node's own page.
  for (int i = 0; i < list_->GetCount(); ++i) {
    dui::CTreeNodeUI* node = list_->GetNode(i);
    // Entries after a removed one move down, and their stored index has to move with them.
    EXPECT_EQ(list_->entries[i].index, i);
    const QString thumbnail = ThumbnailOf(node);
    // Nodes away from the places scrolled to may never have had a thumbnail.
    if (thumbnail.isEmpty()) continue;
    const cv::Mat made = cv::imread(thumbnail.toStdString());
    const cv::Mat page = cv::imread(node->GetUserData().toStdString());
    ASSERT_FALSE(made.empty());
    const cv::Vec3b a = made.at<cv::Vec3b>(made.rows / 2, made.cols / 2);
    // Each page is one colour, so its centre stands for the whole of it, and a thumbnail delivered
    // to the wrong node differs there.
    const cv::Vec3b b = page.at<cv::Vec3b>(page.rows / 2, page.cols / 2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 8) << i;
  }
}

TEST_F(FileList, AForcedThumbnailInTheListLookWaitsInAHiddenTile) {
  list_->LoadItems(Pages(3), 0, 0);
  EXPECT_EQ(Sub(list_->GetNode(1), "sub_ThumbVer"), nullptr);
  // In the list look an unforced request is ignored. The count of 1 further down comes from the
  // forced call alone.
  list_->LoadItemThumbnail(1, false);
  list_->LoadItemThumbnail(1, true);
  Settle();
  // The tile is not made until the finished thumbnail arrives, and it then stays hidden until the
  // look changes.
  ASSERT_TRUE(WaitUntil([&] { return Sub(list_->GetNode(1), "sub_ThumbVer") != nullptr; }));
  EXPECT_FALSE(ThumbnailOf(list_->GetNode(1)).isEmpty());
  EXPECT_FALSE(Sub(list_->GetNode(1), "sub_ThumbVer")->IsOwnVisible());
  EXPECT_EQ(list_->GetThumbnailRequestCount(), 1);
  list_->ShowThumbnailMode();
  EXPECT_TRUE(Sub(list_->GetNode(1), "sub_ThumbVer")->IsOwnVisible());
  Settle();
}

TEST_F(FileList, NodesFromTheImportThreadAndScrollEvents) {
  // The owner is left null because the list fills in itself as owner when it adds the node.
  stu_ListItem entry{0, 0, u"/p/IMG_0001.jpg", nullptr};
  list_->AddEntryNode(entry, 0);
  entry.index = 1;
  entry.path = u"/p/IMG_0002.jpg";
  list_->AddEntryNode(entry, 0);
  ASSERT_EQ(list_->entries.size(), 2u);
  EXPECT_EQ(list_->entries[1].owner, list_);
  EXPECT_EQ(list_->GetNode(1)->GetUserData(), QStringLiteral("/p/IMG_0002.jpg"));
  EXPECT_EQ(list_->GetItemCountAtomic(), 2);

  // Keys that move the view and released buttons pass on to a scroll check.
  list_->LoadItems(Pages(30), 1, 0);
  host_.GetPaintManager().UpdateLayout();
  list_->OnScroll(false);
  Settle();
  list_->ResetThumbnailFlags();
  // Moving the position does not start a pass by itself here. The key event that follows is what
  // makes the list notice the new place.
  list_->SetScrollPos(SIZE{0, list_->GetScrollRange().cy});
  const int before = list_->GetThumbnailRequestCount();
  dui::TEventUI key;
  key.Type = dui::UIEVENT_KEYDOWN;
  // VK_NEXT is the Page Down key.
  key.wParam = dui::VK_NEXT;
  list_->DoEvent(key);
  EXPECT_GT(list_->GetThumbnailRequestCount(), before);
  const int afterKey = list_->GetThumbnailRequestCount();
  dui::TEventUI release;
  release.Type = dui::UIEVENT_BUTTONUP;
  list_->DoEvent(release);
  // The released button checks the position without forcing. Nothing has moved since the key, so
  // no new requests follow.
  EXPECT_EQ(list_->GetThumbnailRequestCount(), afterKey);
  Settle();
}

TEST_F(FileList, ClickingACheckBoxChecksItsNodeOnly) {
  list_->LoadItems(Names(6), 0, 0);
  host_.GetPaintManager().UpdateLayout();
  WaitUntil([] { return false; }, 50);
  dui::CControlUI* box = list_->GetNode(2)->GetFolderButton();
  const RECT rc = box->GetPos();
  const QPoint centre((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  // The click goes to the window at a point, so the list has to find the right box itself, as with
  // a real mouse.
  QTest::mouseClick(host_.GetWidget(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(WaitUntil([&] { return list_->GetNode(2)->GetFolderButton()->IsSelected(); }));
  for (int i : {0, 1, 3, 4, 5}) EXPECT_FALSE(list_->GetNode(i)->GetFolderButton()->IsSelected()) << i;
  QTest::mouseClick(host_.GetWidget(), Qt::LeftButton, {}, centre);
  EXPECT_TRUE(WaitUntil([&] { return !list_->GetNode(2)->GetFolderButton()->IsSelected(); }));
}

TEST_F(FileList, StoppedLoadingMakesNoMoreThumbnails) {
  list_->LoadItems(Pages(30), 1, 0);
  list_->StopThumbnailLoading();
  // Counted after the stop, so a worker that still wrote a file later would break the comparison
  // below, just as a new pass would.
  const int files = folder_.thumbnail_files();
  list_->ResetThumbnailFlags();
  list_->OnScroll(true);
  Settle();
  EXPECT_EQ(folder_.thumbnail_files(), files);
}

// Checks nothing by itself and only saves a picture for looking at.
TEST_F(FileList, ScreenshotsOfTheListLookWithAHighlightedNode) {
  list_->LoadItems(Pages(20), 0, 0);
  list_->HighlightItem(2, -1, 1, true);
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(host_, QStringLiteral("file_list_list_look"), QStringLiteral("filelist"));
}

}  // namespace
