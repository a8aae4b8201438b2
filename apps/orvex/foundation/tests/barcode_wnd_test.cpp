// The barcode window: its class, its skin and the rows it adds for codes.
#include "barcode_wnd.h"

#include "window_test_support.h"

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using startup_test::SaveScreenshot;
using startup_test::WaitUntil;

TEST(BarcodeWindow, RowsShowEachCodeWithItsCheckBoxAndCopyButton) {
  CBarcodeWnd window;
  EXPECT_EQ(window.GetTranslucent(), 1);
  EXPECT_EQ(window.GetNotifyWindow(), nullptr);
  window.Codes() = {u"9787111128069", u"HELLO-ORVEX"};
  ASSERT_TRUE(window.Create(nullptr, QString(), dui::WS_POPUP | dui::WS_VISIBLE, dui::WS_EX_TOPMOST))
      << window.GetSkinError().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return window.GetWidget()->isVisible(); }));
  window.CenterWindow();
  auto* list = dui::FindControlAs<dui::CContainerUI>(window.GetPaintManager(), u"verBarcodeList");
  ASSERT_NE(list, nullptr);
  // The codes known before the window opened get their rows at its initialisation.
  ASSERT_TRUE(WaitUntil([&] { return list->GetCount() == 2; }));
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
    EXPECT_EQ(window.GetPaintManager().FindControl(code), check);
    EXPECT_EQ(copy->GetName(), QStringLiteral("btnCopySingle"));
    EXPECT_EQ(copy->GetUserData(), code);
    EXPECT_EQ(copy->GetFixedWidth(), 80);
    EXPECT_EQ(copy->GetFixedHeight(), 30);
  }
  dynamic_cast<dui::CCheckBoxUI*>(dynamic_cast<dui::CContainerUI*>(list->GetItemAt(1))->GetItemAt(0))->SetCheck(true);
  WaitUntil([] { return false; }, 100);
  SaveScreenshot(window.GetPaintManager(), QStringLiteral("barcode_window"), QStringLiteral("filelist"));
  window.Close();
  WaitUntil([&] { return window.GetHWND() == nullptr; }, 2000);
}

TEST(BarcodeWindow, NoRowWithoutTheList) {
  CBarcodeWnd window;
  window.AddBarcodeRow(u"A");
  EXPECT_EQ(window.GetPaintManager().GetRoot(), nullptr);
}

}  // namespace
