// The page-order window on generated pages: the move rules, the order handed back, closing, and
// where the preview of a wide or tall page sits.
#include "export/pdf_list_window.h"

#include <gtest/gtest.h>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/treeview.h>
#include <test_support/temporary_folder.h>

#include "export/page_order.h"
#include "export_fixtures.h"
#include "foundation/controls/file_list.h"
#include "window_test_support.h"

namespace {

using startup_test::WaitUntil;

// Checks the two pure rules behind the page-order window by table, then the window itself.
// PageMoveTarget gives the new index of a page or -1 for no move, and PagePreviewRect places the
// preview in its panel. The window tests open a real window on generated JPEGs, press the buttons
// of a list item by sending click notifications, and read the order back from the paths that the
// items carry. Closing is seen through ObservedListWindow, which notes the code sent with
// WM_CLOSE; the result list is read after that.
TEST(PageOrder, MoveTargets) {
  const struct {
    PageMove move;
    int index, count, target;
  } cases[] = {
      {PageMove::kTop, 3, 4, 0},     {PageMove::kTop, 0, 4, -1},   {PageMove::kUp, 2, 4, 1},
      {PageMove::kUp, 0, 4, -1},     {PageMove::kDown, 1, 4, 2},   {PageMove::kDown, 3, 4, -1},
      {PageMove::kDown, 0, 1, -1},   {PageMove::kBottom, 0, 4, 3}, {PageMove::kBottom, 3, 4, -1},
      {PageMove::kBottom, 0, 1, -1}, {PageMove::kUp, 4, 4, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageMoveTarget(c.move, c.index, c.count), c.target)
        << static_cast<int>(c.move) << " " << c.index << " of " << c.count;
  }
}

// The panel is 300 x 400. The other side follows from the panel's side before the 5 are added: a
// 400 x 200 image gets 300 * 200 / 400 = 150 high, centred from 125 to 275, while its width runs
// from -5 to 305. A square image is fitted by height, so it is 400 wide and reaches 50 past the
// panel on both sides.
TEST(PageOrder, PreviewOfWideAndTallPages) {
  const struct {
    SIZE image;
    RECT expected;
  } cases[] = {
      {{400, 200}, {-5, 125, 305, 275}},  // the panel's width and 5 more on each side
      {{200, 400}, {50, -5, 250, 405}},   // the panel's height and 5 more above and below
      {{300, 300}, {-50, -5, 350, 405}},  // square as tall, here wider than the panel
  };
  for (const auto& c : cases) {
    const RECT rect = PagePreviewRect(c.image, SIZE{300, 400});
    EXPECT_EQ(rect.left, c.expected.left) << c.image.cx;
    EXPECT_EQ(rect.top, c.expected.top) << c.image.cx;
    EXPECT_EQ(rect.right, c.expected.right) << c.image.cx;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << c.image.cx;
  }
}

class ObservedListWindow : public CPdfListWindow {
 public:
  void Notify(dui::TNotifyUI& msg) override {
    // The window's own handler runs first, so a test that sees the flag finds the initialisation
    // work of that handler done.
    CPdfListWindow::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // The code is noted before the window acts on the message; -1 means that no close has been
    // asked for yet.
    if (uMsg == dui::WM_CLOSE) closed = static_cast<int>(wParam);
    return CPdfListWindow::HandleMessage(uMsg, wParam, lParam);
  }
  dui::CPaintManagerUI& Manager() { return m_pm; }
  int closed = -1;
  bool initialised = false;
};

class PdfListWindow : public ::testing::Test {
 protected:
  // Needs at least one title, because the wait at the end looks for the last one's button. The
  // title "wide" makes a 400 x 200 page, all others are 200 x 300.
  void Open(const std::vector<std::string>& titles) {
    std::vector<std::u16string> files;
    for (const std::string& title : titles) {
      const std::filesystem::path file = pages.path() / (title + ".jpg");
      export_test::make_jpeg(file, title == "wide" ? 400 : 200, title == "wide" ? 200 : 300, 200);
      files.push_back(file.u16string());
    }
    window.SetFileList(files);
    constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;
    ASSERT_NE(window.Create(nullptr, QStringLiteral("PDF list"), kModelessStyle, 0), nullptr);
    window.CenterWindow();
    ASSERT_TRUE(WaitUntil([&] { return window.initialised; }));
    // Initialisation is not enough: the items come later, and pressing a button before that would
    // pass a null control to SendNotify.
    ASSERT_TRUE(WaitUntil([&] { return Button(static_cast<int>(titles.size()) - 1, u"TreeNode_Top") != nullptr; }))
        << "the move buttons come when the list has built its items";
  }
  CMyDuiListviewUI* List() { return dui::FindControlAs<CMyDuiListviewUI>(window.Manager(), u"pic_list"); }
  // Gives null while the item does not exist. A hidden button is still found, so its visibility
  // can be asked for as well.
  dui::CControlUI* Button(int node, const char16_t* name) {
    dui::CTreeNodeUI* item = List()->GetNode(node);
    return item != nullptr ? item->FindSubControl(QString::fromUtf16(name)) : nullptr;
  }
  void Press(int node, const char16_t* name) {
    // Selecting comes first, as it does for a user, since the buttons show on the selected page.
    List()->SelectItem(node, true);
    window.Manager().SendNotify(Button(node, name), QLatin1String(dui::DUI_MSGTYPE_CLICK));
  }
  // The page titles in the list's order.
  std::string Order() {
    std::string order;
    for (int i = 0; i < List()->GetCount(); ++i) {
      // The user data of an item is the path of its page, so this reads what the items carry, not
      // the text they show.
      order += std::filesystem::path(List()->GetNode(i)->GetUserData().toStdString()).stem().string();
    }
    return order;
  }

  test_support::TemporaryFolder pages;
  ObservedListWindow window;
};

// The steps build on each other. From abcd, d goes to the top (dabc) and can't go higher; it moves
// down past a (adbc), then to the bottom (abcd), where Down does nothing. Up on the last item then
// moves d before c (abdc), and the last two presses are at the ends and change nothing.
TEST_F(PdfListWindow, MovesFollowTheRulesAndTheOrderComesBack) {
  Open({"a", "b", "c", "d"});
  const struct {
    int node;
    const char16_t* button;
    const char* order;
  } steps[] = {
      {3, u"TreeNode_Top", "dabc"},    {0, u"TreeNode_Top", "dabc"},    {0, u"TreeNode_Down", "adbc"},
      {1, u"TreeNode_Bottom", "abcd"}, {3, u"TreeNode_Down", "abcd"},   {3, u"TreeNode_Up", "abdc"},
      {0, u"TreeNode_Up", "abdc"},     {3, u"TreeNode_Bottom", "abdc"},
  };
  for (const auto& step : steps) {
    Press(step.node, step.button);
    EXPECT_EQ(Order(), step.order) << step.node << " " << QString::fromUtf16(step.button).toStdString();
  }
  EXPECT_EQ(List()->GetCurSel(), 3) << "the moved page stays selected";
  EXPECT_TRUE(Button(3, u"TreeNode_Up")->IsVisible());
  EXPECT_FALSE(Button(0, u"TreeNode_Up")->IsVisible()) << "only the selected page shows its buttons";
  startup_test::SaveScreenshot(window.Manager(), QStringLiteral("pdf_list_window"), QStringLiteral("export"));

  window.Manager().SendNotify(window.Manager().FindControl(QStringLiteral("ScanCheckButton")),
                              QLatin1String(dui::DUI_MSGTYPE_CLICK));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }));
  EXPECT_EQ(window.closed, 1);
  std::string titles;
  // The handed-back list must have the same order as the one shown, with the full paths of the
  // pages.
  for (const std::u16string& file : window.GetFileList()) titles += std::filesystem::path(file).stem().string();
  EXPECT_EQ(titles, "abdc");
}

// A single page is first and last at once, so all four moves have nowhere to go.
TEST_F(PdfListWindow, OnePageDoesNotMove) {
  Open({"a"});
  for (const char16_t* button : {u"TreeNode_Top", u"TreeNode_Up", u"TreeNode_Down", u"TreeNode_Bottom"}) {
    Press(0, button);
    EXPECT_EQ(Order(), "a");
  }
}

TEST_F(PdfListWindow, CloseGivesTwoAndNoList) {
  Open({"a", "wide"});
  // The order is changed before closing, so the empty list below shows that a dismissed window
  // gives nothing back, not even an edited order.
  Press(1, u"TreeNode_Up");
  window.Manager().SendNotify(window.Manager().FindControl(QStringLiteral("closebtn")),
                              QLatin1String(dui::DUI_MSGTYPE_CLICK));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }));
  EXPECT_EQ(window.closed, 2);
  EXPECT_TRUE(window.GetFileList().empty());
}

}  // namespace
