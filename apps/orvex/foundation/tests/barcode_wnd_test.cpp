// The barcode window: its class, its skin, the rows it adds for codes, the newest codes it keeps
// and what it copies.
#include "barcode_wnd.h"

#include "program_messages.h"
#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

// Covers both ways a row appears: from codes present before Create, and from AddBarcodeRow on the
// open window. In each row item 0 is the check box and item 1 the copy button.
TEST(BarcodeWindow, RowsShowEachCodeWithItsCheckBoxAndCopyButton) {
  CBarcodeWnd window;
  EXPECT_EQ(window.GetTranslucent(), 1);
  EXPECT_EQ(window.GetNotifyWindow(), nullptr);
  // Assigned straight to the window's own container, so these codes do not pass through
  // AddBarcodes.
  window.Codes() = {u"9787111128069", u"HELLO-ORVEX"};
  ASSERT_TRUE(window.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, dui::WS_EX_TOPMOST))
      << window.GetSkinError().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return window.GetWidget()->isVisible(); }));
  window.CenterWindow();
  auto* list = dui::FindControlAs<dui::CContainerUI>(window.GetPaintManager(), u"verBarcodeList");
  ASSERT_NE(list, nullptr);
  // The codes known before the window opened get their rows at its initialisation.
  ASSERT_TRUE(WaitUntil([&] { return list->GetCount() == 2; }));
  // The long code is there for the row count and the screenshot; the loop below checks only the
  // first two rows.
  window.AddBarcodeRow(u"https://example.invalid/a-rather-long-code-that-ends-in-an-ellipsis-in-its-row-0123456789");
  EXPECT_EQ(list->GetCount(), 3);
  const char16_t* codes[] = {u"9787111128069", u"HELLO-ORVEX"};
  for (int i = 0; i < 2; ++i) {
    auto* row = dynamic_cast<dui::CHorizontalLayoutUI*>(list->GetItemAt(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetFixedHeight(), 30);
    EXPECT_EQ(row->GetPadding().top, 5);
    ASSERT_EQ(row->GetCount(), 2);
    auto* check = dynamic_cast<dui::CCheckBoxUI*>(row->GetItemAt(0));
    auto* copy = dynamic_cast<dui::CButtonUI*>(row->GetItemAt(1));
    ASSERT_NE(check, nullptr);
    ASSERT_NE(copy, nullptr);
    const QString code = QString::fromUtf16(codes[i]);
    EXPECT_EQ(check->GetName(), code);
    EXPECT_EQ(check->GetText(), code);
    EXPECT_EQ(check->GetToolTip(), code);
    EXPECT_EQ(check->GetFixedWidth(), 490);
    EXPECT_EQ(check->GetTextColor(), 0xFF808080u);
    EXPECT_EQ(check->GetTextPadding().left, 40);
    EXPECT_EQ(check->GetTextPadding().top, -2);
    EXPECT_EQ(check->GetTextStyle() & 0x27u, 0u);
    // The code doubles as the control's name, so a row can be looked up by its code as long as the
    // codes are distinct.
    EXPECT_EQ(window.GetPaintManager().FindControl(code), check);
    EXPECT_EQ(copy->GetName(), QStringLiteral("btnCopySingle"));
    // The copy buttons share one name, so the user data is what tells which code a button belongs
    // to.
    EXPECT_EQ(copy->GetUserData(), code);
    EXPECT_EQ(copy->GetFixedWidth(), 80);
    EXPECT_EQ(copy->GetFixedHeight(), 30);
  }
  // One ticked box puts both check box states into the screenshot.
  dynamic_cast<dui::CCheckBoxUI*>(dynamic_cast<dui::CContainerUI*>(list->GetItemAt(1))->GetItemAt(0))->SetCheck(true);
  // The condition is never true, so this simply waits out the 100 ms before the picture is taken.
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(window.GetPaintManager(), QStringLiteral("barcode_window"), QStringLiteral("filelist"));
  window.Close();
  WaitUntil([&] { return window.GetHWND() == nullptr; }, 2000);
}

using Codes = std::vector<std::u16string>;

// Duplicates are dropped before the limit of four applies. With 1, 2, 3, 4 held, the batch 2, 5
// leaves 2 in its old place and appends 5; that makes five codes, so 1 leaves from the front.
TEST(BarcodeWindow, KeepsTheNewestFourDistinctCodes) {
  struct Case {
    const char* what;
    std::vector<Codes> batches;
    Codes kept;
  };
  const Case cases[] = {
      {"a repeated code once", {{u"A", u"B", u"A"}}, {u"A", u"B"}},
      {"five codes, the newest four", {{u"1", u"2", u"3", u"4", u"5"}}, {u"2", u"3", u"4", u"5"}},
      {"a later batch appends", {{u"A"}, {u"B", u"A", u"C"}}, {u"A", u"B", u"C"}},
      {"the oldest leaves first", {{u"1", u"2", u"3", u"4"}, {u"2", u"5"}}, {u"2", u"3", u"4", u"5"}},
      {"an empty batch", {{}}, {}},
  };
  for (const Case& c : cases) {
    CBarcodeWnd window;
    // The window is never created here: the list of codes has to work without a handle or a skin.
    for (const Codes& batch : c.batches) window.AddBarcodes(batch);
    EXPECT_EQ(Codes(window.Codes().begin(), window.Codes().end()), c.kept) << c.what;
  }
}

// An open window with the codes A, B and C in rows 0 to 2, and a second window that receives its
// close reports. The codes are added before Create, so SetUp waits until their rows exist before a
// test touches them.
class OpenBarcodeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    notified = std::make_unique<NotifyTarget>();
    // The target is created first because the barcode window is given its handle.
    ASSERT_TRUE(notified->Create(nullptr, QString(), dui::WS_POPUP, 0));
    window.SetNotifyWindow(notified->GetHWND());
    window.AddBarcodes({u"A", u"B", u"C"});
    ASSERT_TRUE(window.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, dui::WS_EX_TOPMOST))
        << window.GetSkinError().toStdString();
    list = dui::FindControlAs<dui::CContainerUI>(window.GetPaintManager(), u"verBarcodeList");
    ok = window.GetPaintManager().FindControl(QStringLiteral("OkButton"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return list->GetCount() == 3; }));
  }
  void TearDown() override {
    // A test may already have closed the window, and then there is no handle left to send to.
    if (window.GetHWND()) window.SendMessage(dui::WM_CLOSE);
  }

  // The row must be below the list's count; item 0 is the check box and item 1 the copy button.
  dui::CControlUI* RowItem(int row, int item) const {
    return dynamic_cast<dui::CContainerUI*>(list->GetItemAt(row))->GetItemAt(item);
  }
  dui::CCheckBoxUI* Check(int row) const { return dynamic_cast<dui::CCheckBoxUI*>(RowItem(row, 0)); }

  // Counts the close reports the barcode window posts.
  struct NotifyTarget : dui::CWindowWnd {
    int closeReports = 0;
    QString GetWindowClassName() const override { return QStringLiteral("BarcodeNotifyTarget"); }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
      // Only counts; the message still goes on to the base class for its normal handling.
      if (uMsg == kMsgCloseBarcodeWindow) ++closeReports;
      return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
  };

  // Declared before the barcode window and therefore destroyed after it, so the target outlives
  // the window that reports to it.
  std::unique_ptr<NotifyTarget> notified;
  CBarcodeWnd window;
  dui::CContainerUI* list = nullptr;
  dui::CControlUI* ok = nullptr;
};

// The button is enabled while at least one box is checked, so unchecking the only one disables it
// again.
TEST_F(OpenBarcodeWindow, OkButtonFollowsTheCheckBoxesAndCopiesTheCheckedCodes) {
  EXPECT_FALSE(ok->IsEnabled());
  Check(0)->SetCheck(true);
  EXPECT_TRUE(ok->IsEnabled());
  Check(0)->SetCheck(false);
  EXPECT_FALSE(ok->IsEnabled());
  Check(0)->SetCheck(true);
  Check(2)->SetCheck(true);
  // A known text on the clipboard makes a copy that does nothing show up as a failure.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ok->Activate();
  // Rows 0 and 2 are checked. Each code is followed by CR LF, the last one too, whereas a row's
  // own button copies the bare code.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A\r\nC\r\n"));
  // One row's own copy button copies its code alone.
  RowItem(1, 1)->Activate();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("B"));
}

TEST_F(OpenBarcodeWindow, RowsAreRebuiltOnlyWhenTheListChanges) {
  Check(1)->SetCheck(true);
  // Both codes are already held, so the list stays A, B, C whatever their order in the batch.
  window.AddBarcodes({u"B", u"A"});
  EXPECT_TRUE(Check(1)->GetCheck()) << "an unchanged list keeps its rows";
  // A, B, C, D, E is one too many, so A leaves and B moves up to row 0.
  window.AddBarcodes({u"D", u"E"});
  ASSERT_EQ(list->GetCount(), 4);
  EXPECT_EQ(Check(0)->GetName(), QStringLiteral("B"));
  EXPECT_EQ(Check(3)->GetName(), QStringLiteral("E"));
  // B was checked before the change; its rebuilt row starts unchecked.
  EXPECT_FALSE(Check(0)->GetCheck());
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(window.GetPaintManager(), QStringLiteral("barcode_window_four_codes"), QStringLiteral("filelist"));
}

TEST_F(OpenBarcodeWindow, ClosingTellsTheNotifyWindowOnce) {
  window.SendMessage(dui::WM_CLOSE);
  // The sent message is handled before SendMessage returns, so the handle is already gone. The
  // report is posted and needs the wait below.
  EXPECT_EQ(window.GetHWND(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return notified->closeReports == 1; }));
  // Leaves time for a second report to arrive, which the wait above would have missed.
  WaitUntil([] { return false; }, 100);
  EXPECT_EQ(notified->closeReports, 1);
}

// Without Create no skin is loaded and there is no list control, so adding a row must do nothing
// rather than fail.
TEST(BarcodeWindow, NoRowWithoutTheList) {
  CBarcodeWnd window;
  window.AddBarcodeRow(u"A");
  EXPECT_EQ(window.GetPaintManager().GetRoot(), nullptr);
}

}  // namespace
